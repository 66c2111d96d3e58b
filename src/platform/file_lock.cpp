#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/file_owner.h"
#include "platform/file_paths.h"

namespace quellmarch {
namespace {

using namespace std::chrono_literals;

/// The pause between two tries; short next to the time a writer holds the
/// lock (a read, a write and two flushes).
constexpr Duration kRetryPause = 5ms;

/// Bounds the starting over when the lock file keeps being replaced or
/// removed while this run takes it; the last try keeps what it has.
constexpr int kReopenAttempts = 8;

enum class TryOutcome { kLocked, kBusy, kNoLocks };

TryOutcome tryLock(int fd) {
  for (;;) {
    if (fileLockCall(fd, LOCK_EX | LOCK_NB) == 0) return TryOutcome::kLocked;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? TryOutcome::kBusy : TryOutcome::kNoLocks;
  }
}

/// Whether `path` still names the open file: a lock on a file that was
/// removed or replaced meanwhile guards nothing that others take.
bool stillNamedBy(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0) return true;
  if (::stat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

/// The opening flags of a lock file. Opening never waits: a FIFO planted
/// there opens at once, and is then refused with anything else that is not a
/// regular file, so that a lock is never taken on, nor kept open with, a
/// device or a FIFO. Write access is asked for although the lock needs only
/// read access: only those who may write the guarded file can then hold it.
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

/// Read and write for the owner, and for the group and others only where
/// they may write the guarded file.
mode_t lockModeFor(mode_t guardedMode) {
  return S_IRUSR | S_IWUSR | ((guardedMode & S_IWGRP) ? S_IRGRP | S_IWGRP : 0) |
         ((guardedMode & S_IWOTH) ? S_IROTH | S_IWOTH : 0);
}

/// Fits a lock file this run has just made to the file it guards.
void fitToGuardedFile(int fd, const std::string& guardedPath) {
  struct stat guarded {};
  if (::stat(guardedPath.c_str(), &guarded) != 0) {
    (void)::fchmod(fd, lockModeFor(0));
    return;
  }
  takeOwnerAndGroup(fd, guarded.st_uid, guarded.st_gid);
  (void)::fchmod(fd, lockModeFor(guarded.st_mode));
}

/// Opens the lock file, making it when missing: only O_EXCL tells whether
/// this run made it, and only a file this run made is fitted (one an earlier
/// run made stays as it is). -1 with errno on failure.
int openLockFile(const std::string& lockPath, const std::string& guardedPath) {
  for (int attempt = 1;; ++attempt) {
    const int made = ::open(lockPath.c_str(), kOpenFlags | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (made >= 0) {
      fitToGuardedFile(made, guardedPath);
      return made;
    }
    if (errno != EEXIST) return -1;
    const int found = ::open(lockPath.c_str(), kOpenFlags);
    // Removed between the two opens: make it again, a bounded number of times.
    if (found >= 0 || errno != ENOENT || attempt >= kReopenAttempts) return found;
  }
}

}  // namespace

std::function<int(int, int)> fileLockCall = ::flock;
Duration lockFileWaitLimit = 10s;

Result<HeldLockFile> takeLockFile(const std::string& lockPath, const std::string& guardedPath) {
  const TimePoint deadline = Clock::now() + lockFileWaitLimit;
  for (int attempt = 1;; ++attempt) {
    HeldLockFile held(openLockFile(lockPath, guardedPath));
    if (held.get() < 0) return pathError("open", lockPath, errno);
    struct stat info {};
    if (::fstat(held.get(), &info) != 0) return pathError("stat", lockPath, errno);
    if (!S_ISREG(info.st_mode)) return Error::make("lock " + lockPath + ": not a regular file");
    for (;;) {
      const TryOutcome outcome = tryLock(held.get());
      if (outcome == TryOutcome::kNoLocks) return Result<HeldLockFile>(std::move(held));
      if (outcome == TryOutcome::kLocked) break;
      if (Clock::now() >= deadline) return Error::make("lock " + lockPath + ": timed out");
      std::this_thread::sleep_for(kRetryPause);
    }
    if (attempt >= kReopenAttempts || stillNamedBy(held.get(), lockPath)) return Result<HeldLockFile>(std::move(held));
  }
}

}  // namespace quellmarch
