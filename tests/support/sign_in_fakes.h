// Fakes for sign-in tests: a hand-moved clock whose sleeps only advance it,
// and a recorder in place of the program starter. Each puts the process-wide
// value back when it goes out of scope.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"

namespace quellmarch::test {

/// Replaces contextClock and sleepContext: time stands still except that a
/// sleep moves it on, up to the context's deadline when that comes first.
/// Another thread may move it too (a server that lets a deadline pass).
class FakeClock {
 public:
  FakeClock();
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void advance(Duration d) { now_.store(now_.load() + d); }
  /// Every duration a sleep was asked for, in order.
  const std::vector<Duration>& waits() const { return waits_; }

 private:
  std::atomic<TimePoint> now_;
  std::vector<Duration> waits_;
  std::function<TimePoint()> savedClock_;
  std::function<Error(const Context&, Duration)> savedSleep_;
};

struct StartedProgram {
  std::string program;
  std::vector<std::string> args;
};

/// Replaces execCommand with a recorder that starts nothing.
class ProgramStartRecorder {
 public:
  ProgramStartRecorder();
  ~ProgramStartRecorder();
  ProgramStartRecorder(const ProgramStartRecorder&) = delete;
  ProgramStartRecorder& operator=(const ProgramStartRecorder&) = delete;

  /// What every start gives back.
  Error startError;
  std::vector<StartedProgram> started;

 private:
  std::function<Error(const std::string&, const std::vector<std::string>&)> saved_;
};

}  // namespace quellmarch::test
