#include "output/writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quellmarch {
namespace {

/// Waits until descriptor `fd` takes bytes again; false when it never will.
bool waitUntilWritable(int fd) {
  pollfd ready{fd, POLLOUT, 0};
  for (;;) {
    const int n = ::poll(&ready, 1, -1);
    if (n < 0 && errno == EINTR) continue;
    // Any readiness, an error or a hang-up included, goes back to write(),
    // which then tells what is wrong.
    return n > 0;
  }
}

}  // namespace

void StdoutWriter::write(std::string_view bytes) {
  while (!failed_ && !bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A reader that is only slow is waited for: a full non-blocking pipe is
    // no end of the output.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilWritable(STDOUT_FILENO)) continue;
    failed_ = true;
  }
}

void StringWriter::write(std::string_view bytes) {
  text_.append(bytes);
  ++writes_;
}

}  // namespace quellmarch
