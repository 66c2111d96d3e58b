#include "platform/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace quellmarch {

std::function<int(int, int)> fileLockCall = ::flock;

bool lockOpenFile(int fd, bool exclusive) {
  for (;;) {
    if (fileLockCall(fd, exclusive ? LOCK_EX : LOCK_SH) == 0) return true;
    // A signal only interrupts the wait; every other failure means no lock
    // can be had here (no lock support, or locks emulated in a way this
    // descriptor cannot take), and nothing the file holds is at stake.
    if (errno != EINTR) return false;
  }
}

}  // namespace quellmarch
