#include "base/context.h"

namespace quellmarch {

std::function<TimePoint()> contextClock = [] { return Clock::now(); };

const Error ErrDeadlineExceeded = Error::New("context deadline exceeded");
const Error ErrContextCanceled = Error::New("context canceled");

struct Context::State {
  std::shared_ptr<State> parent;
  std::optional<TimePoint> deadline;
  mutable bool canceled = false;
};

Context Context::Background() { return Context(std::make_shared<State>()); }

Context Context::WithDeadline(const Context& parent, TimePoint deadline) {
  auto state = std::make_shared<State>();
  state->parent = parent.state_;
  state->deadline = deadline;
  return Context(std::move(state));
}

Context Context::WithTimeout(const Context& parent, Duration timeout) {
  return WithDeadline(parent, contextClock() + timeout);
}

std::optional<TimePoint> Context::Deadline() const {
  std::optional<TimePoint> earliest;
  for (const State* s = state_.get(); s != nullptr; s = s->parent.get()) {
    if (s->deadline && (!earliest || *s->deadline < *earliest)) earliest = s->deadline;
  }
  return earliest;
}

std::optional<Duration> Context::Remaining() const {
  auto deadline = Deadline();
  if (!deadline) return std::nullopt;
  return std::chrono::duration_cast<Duration>(*deadline - contextClock());
}

void Context::Cancel() const { state_->canceled = true; }

Error Context::Err() const {
  for (const State* s = state_.get(); s != nullptr; s = s->parent.get()) {
    if (s->canceled) return ErrContextCanceled;
  }
  auto deadline = Deadline();
  if (deadline && contextClock() >= *deadline) return ErrDeadlineExceeded;
  return {};
}

}  // namespace quellmarch
