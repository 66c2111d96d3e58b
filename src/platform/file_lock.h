// Advisory locks on open files, so that runs that share a file can take turns.
#pragma once

#include <functional>

namespace quellmarch {

/// The lock call, flock(2) by default. Replaceable for tests, which stand in
/// a file system that has no locks.
extern std::function<int(int fd, int operation)> fileLockCall;

/// Waits until the open file `fd` is locked, shared or exclusive. The lock
/// belongs to this open file and ends when its last descriptor closes; other
/// descriptors of the same file, even in this process, neither hold it nor
/// end it (a second lock through one of them would wait for the first).
/// Gives false when the file system offers no lock (ENOLCK and the like):
/// the lock only guards against other runs, so the caller goes on without it.
bool lockOpenFile(int fd, bool exclusive);

}  // namespace quellmarch
