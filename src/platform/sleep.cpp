#include "platform/sleep.h"

#include <algorithm>
#include <thread>

namespace quellmarch {
namespace {

Error SleepUntilDone(const Context& ctx, Duration d) {
  if (d <= Duration::zero()) d = std::chrono::milliseconds(1);
  if (Error err = ctx.Err()) return err;
  Duration wait = d;
  if (auto remaining = ctx.Remaining(); remaining && *remaining < wait) {
    std::this_thread::sleep_for(std::max(*remaining, Duration::zero()));
    return ctx.Err() ? ctx.Err() : ErrDeadlineExceeded;
  }
  std::this_thread::sleep_for(wait);
  return {};
}

}  // namespace

std::function<Error(const Context&, Duration)> sleepContext = SleepUntilDone;

}  // namespace quellmarch
