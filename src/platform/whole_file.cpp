#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "platform/file_paths.h"
#include "platform/owned_fd.h"

namespace quellmarch {
namespace {

FileRead failed(Error error) {
  FileRead result;
  result.error = std::move(error);
  return result;
}

FileRead readOpenFile(int fd, const std::string& path, const WholeFileRules& rules) {
  // One byte past the bound is enough to know the file is too large.
  const std::size_t limit = rules.maxBytes ? *rules.maxBytes + 1 : std::numeric_limits<std::size_t>::max();
  FileRead result;
  char buffer[65536];
  for (;;) {
    const std::size_t room = std::min(sizeof buffer, limit - result.bytes.size());
    const ssize_t n = ::read(fd, buffer, room);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(pathError("read", path, errno));
    }
    result.bytes.append(buffer, static_cast<std::size_t>(n));
    if (rules.maxBytes && result.bytes.size() > *rules.maxBytes) {
      return failed(Error::make("read " + path + ": file too large"));
    }
  }
  return result;
}

}  // namespace

FileRead readWholeFile(const std::string& path, const WholeFileRules& rules) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  // A terminal named here is read, never made this run's controlling one.
  const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (rules.regularFileOnly ? O_NONBLOCK : 0);
  const OwnedFd file(::open(path.c_str(), flags));
  if (file.get() < 0) {
    if (errno == ENOENT) {
      FileRead none;
      none.missing = true;
      return none;
    }
    return failed(pathError("open", path, errno));
  }
  if (rules.regularFileOnly) {
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failed(pathError("read", path, errno));
    if (!S_ISREG(info.st_mode)) return failed(Error::make("read " + path + ": not a regular file"));
  }
  return readOpenFile(file.get(), path, rules);
}

}  // namespace quellmarch
