/*
 * Test guards and probes for the lock file. WaitLimit, CountedLockCall and LockWatch each swap a
 * global (lockFileWaitLimit or fileLockCall) and restore the value they saved when destroyed, so
 * nested guards must end in reverse order of creation. The two lock-call guards wrap the call they
 * replaced and share a counter with the wrapper through a shared_ptr. HeldLock takes a real flock
 * through its own descriptor. BackgroundRun runs work on a thread and polls a LockWatch, so a test
 * can tell whether that work ran into the held lock.
 */
#include "support/file_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/file_lock.h"

namespace quellmarch::test {

WaitLimit::WaitLimit(Duration limit) : saved_(lockFileWaitLimit) { lockFileWaitLimit = limit; }

WaitLimit::~WaitLimit() { lockFileWaitLimit = saved_; }

CountedLockCall::CountedLockCall(int failure) : saved_(fileLockCall) {
  fileLockCall = [inner = saved_, calls = calls_, failure](int fd, int operation) {
    ++*calls;
    // A zero `failure` passes every call through to the saved call. Otherwise the call fails with
    // that errno and never touches the lock.
    if (failure == 0) return inner(fd, operation);
    errno = failure;
    return -1;
  };
}

CountedLockCall::~CountedLockCall() { fileLockCall = saved_; }

HeldLock::HeldLock(const std::string& path, bool exclusive)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  EXPECT_GE(fd_.get(), 0) << path;
  // LOCK_NB makes a lock held elsewhere fail at once instead of hanging the test. flock locks
  // belong to the open file, so code in this process that opens the file separately still has to
  // wait.
  EXPECT_EQ(::flock(fd_.get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB), 0) << path;
}

HeldLock::~HeldLock() { release(); }

void HeldLock::release() {
  (void)fd_.close();
}

bool lockIsFree(const std::string& path, bool exclusive) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  // Any lock taken here is dropped by the close that follows.
  const bool free = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

LockWatch::LockWatch(const std::string& path) : saved_(fileLockCall) {
  struct stat watched {};
  EXPECT_EQ(::stat(path.c_str(), &watched), 0) << path;
  // The file is identified by its device and inode, taken once here, not by the path.
  fileLockCall = [inner = saved_, busy = busy_, dev = watched.st_dev, ino = watched.st_ino](int fd, int operation) {
    const int rc = inner(fd, operation);
    // errno is saved before fstat, which may overwrite it, and restored below so the caller sees
    // the lock call's own errno.
    const int errnum = errno;
    struct stat locked {};
    // Inode numbers repeat across file systems: the device tells them apart.
    if (rc != 0 && errnum == EWOULDBLOCK && ::fstat(fd, &locked) == 0 && locked.st_dev == dev &&
        locked.st_ino == ino) {
      ++*busy;
    }
    errno = errnum;
    return rc;
  };
}

LockWatch::~LockWatch() { fileLockCall = saved_; }

BackgroundRun::BackgroundRun(std::function<void()> work)
    : thread_([this, work = std::move(work)] {
        work();
        done_ = true;
      }) {}

BackgroundRun::~BackgroundRun() { join(); }

bool BackgroundRun::waitsForTheLock(const LockWatch& watch) const {
  for (;;) {
    if (watch.busyTries() > 0) return true;
    // The count is checked again because the work may have found the lock taken just before it
    // finished.
    if (done_) return watch.busyTries() > 0;
    // There is no time limit: the loop ends only when one of the two events happens.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void BackgroundRun::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace quellmarch::test
