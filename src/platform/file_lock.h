// Lock files, so that runs that change one file take turns. A lock file sits
// beside the file it guards and is never removed; only writers take it.
#pragma once

#include <functional>
#include <string>

#include "base/duration.h"
#include "base/result.h"
#include "platform/owned_fd.h"

namespace quellmarch {

/// The lock call, flock(2) by default; it is only ever asked not to wait.
/// Replaceable for tests, which stand in a file system that has no locks or
/// watch a run find the lock taken.
extern std::function<int(int fd, int operation)> fileLockCall;

/// How long a writer waits for a lock held by another run before it gives
/// up: a run stopped while holding one (Ctrl-Z) must not stall the others
/// forever. Tests shorten it.
extern Duration lockFileWaitLimit;

/// A lock file held exclusively by this run; the lock ends when it goes.
using HeldLockFile = OwnedFd;

/// Opens the lock file at `lockPath` and takes it exclusively, trying again
/// until lockFileWaitLimit has passed: then the error "lock <lockPath>: timed
/// out". A FIFO or a device there is the error "lock <lockPath>: not a
/// regular file", found without waiting. A file system that offers no locks
/// (ENOLCK and the like) gives the file unlocked: the lock only guards against
/// other runs, and nothing the guarded file holds is at stake.
///
/// A lock file this call makes is fitted to the file it guards at
/// `guardedPath`, so that every run that may write that file can take the
/// lock: it gets that file's owner and group as far as this process may set
/// them (takeOwnerAndGroup), and read and write for its owner, and for the
/// group and others only where they may write the guarded file (0600, 0660 or
/// 0666); 0600 when there is no guarded file yet. It is never readable only:
/// a lock needs no more than read access, so a mere reader could hold it. A
/// lock file that is already there is used as it is.
Result<HeldLockFile> takeLockFile(const std::string& lockPath, const std::string& guardedPath);

}  // namespace quellmarch
