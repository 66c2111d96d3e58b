/*
 * Puts test fakes over process-wide seams: a clock that only sleeps move, a recorder of program
 * starts and a replacement default HTTP client. Each one saves the hook it replaces and restores
 * it on destruction. ExpectedEnvelope builds the exact JSON line a command writes, with the
 * default instructions text.
 */
#include "support/sign_in_seams.h"

#include "cli/seams.h"
#include "platform/process_start.h"
#include "platform/sleep.h"
#include "support/auth_status_lines.h"

namespace quellmarch::test {

FakeClock::FakeClock()
    : now_(TimePoint() + std::chrono::hours(1000)), savedClock_(contextClock), savedSleep_(sleepContext) {
  contextClock = [this] { return now_; };
  sleepContext = [this](const Context& ctx, Duration d) -> Error {
    waits_.push_back(d);
    // A context that has already failed returns its error before time moves, though the wait is
    // still recorded.
    if (Error err = ctx.Err()) return err;
    const auto remaining = ctx.Remaining();
    // When the deadline falls within the requested sleep, time moves only to the deadline, and the
    // context's error is returned.
    if (remaining && *remaining <= d) {
      now_ += *remaining;
      return ctx.Err();
    }
    now_ += d;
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

HttpClientSwap::HttpClientSwap(std::shared_ptr<HttpDoer> client) : saved_(defaultHTTPClient) {
  defaultHTTPClient = std::move(client);
}

HttpClientSwap::~HttpClientSwap() { defaultHTTPClient = saved_; }

std::string ExpectedEnvelope(bool ok, const std::string& dataJson, const std::string& command,
                             const std::string& errorJson) {
  // dataJson and errorJson are inserted raw, so callers pass already-encoded JSON such as null or
  // an object; command is inserted between quotes without escaping.
  return std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"instructions\":\"" + kDefaultInstructionsText +
         "\",\"data\":" + dataJson + ",\"meta\":{\"command\":\"" + command + "\",\"truncated\":false},\"error\":" +
         errorJson + "}\n";
}

}  // namespace quellmarch::test
