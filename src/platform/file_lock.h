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

/// Opens the lock file at `lockPath` (created with `mode` when missing) and
/// takes it exclusively, trying again until lockFileWaitLimit has passed:
/// then the error "lock <lockPath>: timed out". A FIFO or a device there is
/// the error "lock <lockPath>: not a regular file", found without waiting. A
/// file system that offers no locks (ENOLCK and the like) gives the file
/// unlocked: the lock only guards against other runs, and nothing the guarded
/// file holds is at stake.
Result<HeldLockFile> takeLockFile(const std::string& lockPath, unsigned mode);

}  // namespace quellmarch
