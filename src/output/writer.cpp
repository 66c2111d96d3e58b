#include "output/writer.h"

#include <unistd.h>

#include <cerrno>

namespace quellmarch {

void StdoutWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // ignored: the caller's answer stands as it is
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void StringWriter::write(std::string_view bytes) {
  text_.append(bytes);
  ++writes_;
}

}  // namespace quellmarch
