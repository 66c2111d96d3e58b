/*
 * Contexts form chains of shared states, each derived one pointing to its parent. A context's
 * deadline is the earliest along its chain, and it counts as canceled when it or any ancestor was
 * canceled. Canceling a child therefore leaves its parent alone.
 */
#include "base/context.h"

namespace quellmarch {

// Every deadline computed or checked reads this clock, so replacing it moves time for all
// contexts.
std::function<TimePoint()> contextClock = [] { return Clock::now(); };

const Error kErrDeadlineExceeded = Error::make("context deadline exceeded");
const Error kErrContextCanceled = Error::make("context canceled");

struct Context::State {
  std::shared_ptr<State> parent;
  std::optional<TimePoint> deadline;
  // `mutable` lets `cancel` work through a const Context; copies share one state, so canceling one
  // copy cancels them all.
  mutable bool canceled = false;
};

Context Context::background() { return Context(std::make_shared<State>()); }

Context Context::withDeadline(const Context& parent, TimePoint deadline) {
  auto state = std::make_shared<State>();
  state->parent = parent.state_;
  state->deadline = deadline;
  return Context(std::move(state));
}

Context Context::withTimeout(const Context& parent, Duration timeout) {
  // The timeout counts from the clock at the time of this call, not from the parent's creation.
  return withDeadline(parent, contextClock() + timeout);
}

std::optional<TimePoint> Context::deadline() const {
  std::optional<TimePoint> earliest;
  for (const State* s = state_.get(); s != nullptr; s = s->parent.get()) {
    if (s->deadline && (!earliest || *s->deadline < *earliest)) earliest = s->deadline;
  }
  return earliest;
}

std::optional<Duration> Context::remaining() const {
  const auto until = deadline();
  if (!until) return std::nullopt;
  // The result turns negative once the deadline has passed.
  return std::chrono::duration_cast<Duration>(*until - contextClock());
}

void Context::cancel() const { state_->canceled = true; }

Error Context::err() const {
  for (const State* s = state_.get(); s != nullptr; s = s->parent.get()) {
    // Cancellation is checked first, so a canceled context past its deadline reports
    // kErrContextCanceled.
    if (s->canceled) return kErrContextCanceled;
  }
  const auto until = deadline();
  if (until && contextClock() >= *until) return kErrDeadlineExceeded;
  return {};
}

}  // namespace quellmarch
