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

/// Whether the raw answer may go to what was opened. It is private, so it
/// goes only where nobody else is given it: a file or FIFO of this run's own
/// user (a new file is one), or a character device such as a null device. A
/// file or FIFO that another user planted at the path (in a shared folder, or
/// one that a root run meets) would hand the rows to that user, who keeps
/// them whatever the bits become; a block device is a disk.
bool mayReceiveAnswer(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) return true;
  return (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode)) && info.st_uid == ::geteuid();
}

}  // namespace

Error writeAgentOutputFile(const std::string& path, std::string_view data) {
  // Agents pick paths in shared temporary folders, where another local user
  // can plant a symbolic link: one as the last component is refused, so the
  // answer never overwrites, or creates, a file the link points at. A FIFO
  // planted there must not stall the run: opened without waiting, one with no
  // reader fails at once. A terminal named there never becomes this run's
  // controlling one. Nothing is truncated at open: what the path names is
  // looked at first, and one that is refused keeps its bytes.
  OwnedFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kOwnerReadWrite));
  const int fd = file.get();
  if (fd < 0) return systemError("open agent output file");
  Error failure;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    failure = systemError("stat agent output file");
  } else if (!mayReceiveAnswer(info)) {
    failure = Error::make("agent output file: neither the user's own file or FIFO nor a character device");
  } else if (S_ISREG(info.st_mode) && ::fchmod(fd, kOwnerReadWrite) != 0) {
    // The creation mode only applies to a new file and passes through the
    // umask; the raw answer may hold private data, so the bits are set on
    // every regular file. A device (such as a null device) keeps its own:
    // they are the whole machine's.
    failure = systemError("chmod agent output file");
  } else if (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
    failure = systemError("truncate agent output file");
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
