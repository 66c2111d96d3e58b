// A stand-in for contextClock in tests against a RawAnswerServer. Its time
// moves only with what goes over the connection, never with the machine's
// clock, so a silence bound is reached, or not, by what the server wrote and
// the client took, however slowly the machine runs. It puts the clock it
// replaced back when it goes out of scope.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "base/context.h"
#include "support/raw_answer_server.h"

namespace quellmarch::test {

class PacedClock {
 public:
  enum class Pace {
    /// Still until the server has written its whole script and the client
    /// has taken all of it; then each reading moves on by a step. Silence is
    /// counted only after the last piece.
    kAfterTheScript,
    /// Moved on by a step only through `step`: a server's `beforePiece` with
    /// `pieceByPiece`, so each piece comes a step after the client took the one
    /// before it.
    kPerPiece,
    /// Each reading that finds the client has handed more of its request to
    /// the connection moves on by a step: a request going out a step at a
    /// time.
    kPerSend,
  };

  PacedClock(Pace pace, Duration step);
  ~PacedClock();
  PacedClock(const PacedClock&) = delete;
  PacedClock& operator=(const PacedClock&) = delete;

  /// The server whose connection moves the clock; set before the client
  /// sends anything, and outlived by the clock.
  void watch(RawAnswerServer& server);
  /// Moves time on by one step (from any thread).
  void step();
  /// How far time has moved on since the clock was set up.
  Duration elapsed() const;

 private:
  TimePoint read();

  const Pace pace_;
  const Duration step_;
  const TimePoint start_;
  mutable std::mutex mutex_;
  TimePoint now_;
  RawAnswerServer* server_ = nullptr;
  std::uint64_t sent_ = 0;
  std::function<TimePoint()> saved_;
};

}  // namespace quellmarch::test
