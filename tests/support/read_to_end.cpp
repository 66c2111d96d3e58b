/*
 * Reads in 64 KiB chunks until read returns zero or fails, retrying any read interrupted by a
 * signal.
 */
#include "support/read_to_end.h"

#include <unistd.h>

#include <cerrno>

namespace quellmarch::test {

std::string readToEnd(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace quellmarch::test
