// A cancellation context: carries an optional deadline and a cancel switch,
// shared by every copy and inherited by children. Calls that may wait (HTTP
// requests, sleeps, the keychain tool) take one and stop when it is done.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/duration.h"
#include "base/error.h"

namespace quellmarch {

/// The clock every context reads; tests replace it to move time by hand.
extern std::function<TimePoint()> contextClock;

/// The error of a context whose deadline has passed.
extern const Error kErrDeadlineExceeded;
/// The error of a context that was cancelled.
extern const Error kErrContextCanceled;

class Context {
 public:
  /// A context without deadline that is never cancelled.
  static Context background();
  /// A child of `parent` that ends at `deadline` (or earlier, with its parent).
  static Context withDeadline(const Context& parent, TimePoint deadline);
  /// A child of `parent` that ends `timeout` from now.
  static Context withTimeout(const Context& parent, Duration timeout);

  /// The earliest deadline of this context and its ancestors, if any.
  std::optional<TimePoint> deadline() const;
  /// Time left before the deadline (may be zero or negative); none without a deadline.
  std::optional<Duration> remaining() const;
  /// Ends this context and its children.
  void cancel() const;
  bool done() const { return err().failed(); }
  /// Empty while the context is live; kErrDeadlineExceeded or kErrContextCanceled once it ended.
  Error err() const;

 private:
  struct State;
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace quellmarch
