/*
 * Installs a hand-moved clock and a program-start recorder over process-wide hooks, saving each
 * hook at construction and restoring it in the destructor.
 */
#include "support/sign_in_fakes.h"

#include "platform/process_start.h"
#include "platform/sleep.h"

namespace quellmarch::test {

FakeClock::FakeClock()
    : now_(TimePoint() + std::chrono::hours(1000)), savedClock_(contextClock), savedSleep_(sleepContext) {
  contextClock = [this] { return now_.load(); };
  sleepContext = [this](const Context& ctx, Duration d) -> Error {
    waits_.push_back(d);
    // A context that is already cancelled or past its deadline returns its error at once, yet the
    // requested wait is still recorded.
    if (Error err = ctx.err(); err.failed()) return err;
    const auto remaining = ctx.remaining();
    // When the deadline falls within the sleep, time moves only up to the deadline, and the
    // context's error, now due, is returned.
    if (remaining && *remaining <= d) {
      advance(*remaining);
      return ctx.err();
    }
    advance(d);
    return {};
  };
}

FakeClock::~FakeClock() {
  contextClock = savedClock_;
  sleepContext = savedSleep_;
}

ProgramStartRecorder::ProgramStartRecorder() : saved_(execCommand) {
  execCommand = [this](const std::string& program, const std::vector<std::string>& args) {
    started.push_back({program, args});
    return startError;
  };
}

ProgramStartRecorder::~ProgramStartRecorder() { execCommand = saved_; }

}  // namespace quellmarch::test
