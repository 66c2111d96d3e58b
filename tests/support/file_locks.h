// Locks a test holds on a file as another run would, and a look at the
// kernel's table of locks to see that a run is waiting for one. Waiting is
// judged by that table, never by a clock, so the outcome does not depend on
// how fast the machine is.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace quellmarch::test {

/// A lock on a file, held through an open file of the test's own (so the
/// code under test, even in this process, has to wait for it). Fails the test
/// when it cannot be had at once.
class HeldLock {
 public:
  HeldLock(const std::string& path, bool exclusive);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void release();

 private:
  int fd_ = -1;
};

/// Whether a lock of that kind could be had on the file right now; tried
/// without waiting and given back at once.
bool lockIsFree(const std::string& path, bool exclusive);

/// Runs `work` on a thread of its own. Release every lock the work may wait
/// for before it is joined.
class BackgroundRun {
 public:
  explicit BackgroundRun(std::function<void()> work);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  /// Waits until the kernel lists a lock request on the file at `path` as
  /// waiting (true), or until the work has finished (false: it never waited
  /// for the lock the test holds).
  bool waitsForALockOn(const std::string& path) const;
  void join();

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace quellmarch::test
