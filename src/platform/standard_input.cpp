/*
 * Reads descriptor 0 to end of file, 64 KiB at a time, into one string; this reader is the default
 * value of agentQueryStdin.
 */
#include "platform/standard_input.h"

#include <unistd.h>

#include <cerrno>

namespace quellmarch {
namespace {

Result<std::string> readStandardInput() {
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A read interrupted by a signal is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error::make("read standard input failed");
    if (n == 0) return data;
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::function<Result<std::string>()> agentQueryStdin = readStandardInput;

}  // namespace quellmarch
