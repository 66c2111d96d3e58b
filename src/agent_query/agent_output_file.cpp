#include "agent_query/agent_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/descriptor_io.h"
#include "platform/owned_fd.h"

namespace quellmarch {
namespace {

constexpr mode_t kOwnerReadWrite = 0600;

Error systemError(const char* what, int errnum = errno) {
  return Error::make(std::string(what) + ": " + std::strerror(errnum));
}

}  // namespace

Error writeAgentOutputFile(const std::string& path, std::string_view data) {
  // Agents pick paths in shared temporary folders, where another local user
  // can plant a symbolic link: one as the last component is refused, so the
  // answer never overwrites, or creates, a file the link points at. A FIFO
  // planted there must not stall the run: opened without waiting, one with no
  // reader fails at once. A terminal named there never becomes this run's
  // controlling one.
  OwnedFd file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kOwnerReadWrite));
  const int fd = file.get();
  if (fd < 0) return systemError("open agent output file");
  Error failure;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    failure = systemError("stat agent output file");
  } else if (S_ISREG(info.st_mode) && ::fchmod(fd, kOwnerReadWrite) != 0) {
    // The creation mode only applies to a new file and passes through the
    // umask; the raw answer may hold private data, so the bits are set on
    // every regular file. A device (such as a null device) keeps its own:
    // they are the whole machine's.
    failure = systemError("chmod agent output file");
  } else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // Once open, writes to a reader that is there wait as usual.
    failure = systemError("fcntl agent output file");
  } else if (const int err = writeAll(fd, data); err != 0) {
    failure = systemError("write agent output file", err);
  }
  const int closeErr = file.close();
  if (failure.failed()) return failure;
  if (closeErr != 0) return systemError("close agent output file", closeErr);
  return Error();
}

}  // namespace quellmarch
