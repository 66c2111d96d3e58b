/*
 * Sleeps the calling thread for the wait, cut short at the context's deadline; this is the default
 * behind the replaceable sleepContext.
 */
#include "platform/sleep.h"

#include <algorithm>
#include <thread>

namespace quellmarch {
namespace {

Error sleepUntilDone(const Context& ctx, Duration d) {
  if (d <= Duration::zero()) d = std::chrono::milliseconds(1);
  if (Error err = ctx.err(); err.failed()) return err;
  Duration wait = d;
  if (auto remaining = ctx.remaining(); remaining && *remaining < wait) {
    std::this_thread::sleep_for(std::max(*remaining, Duration::zero()));
    // When ctx.done() is still false after the shortened sleep, the result is kErrDeadlineExceeded
    // rather than no error.
    return ctx.done() ? ctx.err() : kErrDeadlineExceeded;
  }
  std::this_thread::sleep_for(wait);
  return {};
}

}  // namespace

std::function<Error(const Context&, Duration)> sleepContext = sleepUntilDone;

}  // namespace quellmarch
