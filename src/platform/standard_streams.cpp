#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quellmarch {
namespace {

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

/// Puts a descriptor at the number `fd`, the lowest free one. Without a null
/// device the root directory holds the number: reading and writing it fail,
/// as they did on the closed descriptor.
void holdNumber(int fd) {
  int held = ::open("/dev/null", O_RDWR);
  if (held < 0) held = ::open("/", O_RDONLY | O_DIRECTORY);
  if (held < 0 || held == fd) return;
  ::dup2(held, fd);
  ::close(held);
}

}  // namespace

ClosedStandardStreams holdClosedStandardStreams() {
  ClosedStandardStreams closed;
  bool* const flags[] = {&closed.input, &closed.output, &closed.error};
  for (int fd = 0; fd <= 2; ++fd) {
    *flags[fd] = isClosed(fd);
    if (*flags[fd]) holdNumber(fd);
  }
  return closed;
}

}  // namespace quellmarch
