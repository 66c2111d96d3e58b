// Locks a test holds on a lock file as another run would, and a watch on the
// lock call that sees a run find the lock taken. Waiting is judged by that
// event, never by a clock, so the outcome does not depend on how fast the
// machine is.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>

#include "base/duration.h"
#include "platform/owned_fd.h"

namespace quellmarch::test {

/// Sets the writers' wait for a lock for one test. Tests that wait for an
/// event set it to hours, so that a slow machine cannot make a writer give up;
/// only a test of the bound itself shortens it.
class WaitLimit {
 public:
  explicit WaitLimit(Duration limit);
  ~WaitLimit();
  WaitLimit(const WaitLimit&) = delete;
  WaitLimit& operator=(const WaitLimit&) = delete;

 private:
  Duration saved_;
};

/// A wait no test ever reaches.
inline constexpr Duration kEndlessWait = std::chrono::hours(24);

/// Puts a stand-in in place of the lock call while it lives, and counts the
/// calls; with a `failure`, every call fails with that errno.
class CountedLockCall {
 public:
  explicit CountedLockCall(int failure = 0);
  ~CountedLockCall();
  CountedLockCall(const CountedLockCall&) = delete;
  CountedLockCall& operator=(const CountedLockCall&) = delete;
  int calls() const { return calls_->load(); }

 private:
  std::function<int(int, int)> saved_;
  std::shared_ptr<std::atomic<int>> calls_ = std::make_shared<std::atomic<int>>(0);
};

/// A lock on a file (created when missing), held through an open file of the
/// test's own, so the code under test, even in this process, has to wait for
/// it. Fails the test when it cannot be had at once.
class HeldLock {
 public:
  HeldLock(const std::string& path, bool exclusive);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void release();

 private:
  OwnedFd fd_;
};

/// Whether a lock of that kind could be had on the file right now; tried
/// without waiting and given back at once.
bool lockIsFree(const std::string& path, bool exclusive);

/// Counts, while it lives, the tries of the code under test that found the
/// file at `path` (told by device and inode) locked by someone else. The file
/// must exist when the watch starts.
class LockWatch {
 public:
  explicit LockWatch(const std::string& path);
  ~LockWatch();
  LockWatch(const LockWatch&) = delete;
  LockWatch& operator=(const LockWatch&) = delete;
  int busyTries() const { return busy_->load(); }

 private:
  std::function<int(int, int)> saved_;
  std::shared_ptr<std::atomic<int>> busy_ = std::make_shared<std::atomic<int>>(0);
};

/// Runs `work` on a thread of its own. Release every lock the work may wait
/// for before it is joined.
class BackgroundRun {
 public:
  explicit BackgroundRun(std::function<void()> work);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  /// Waits until the watch has seen the work find its lock taken (true), or
  /// until the work has finished (false: it never waited for the lock).
  bool waitsForTheLock(const LockWatch& watch) const;
  void join();

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace quellmarch::test
