#include "config/profile_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace quellmarch {
namespace {

Error PathError(std::string_view operation, const std::string& path, int errnum) {
  std::string reason = std::strerror(errnum);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return Error::New(std::string(operation) + " " + path + ": " + reason);
}

bool IsDirectory(const std::string& path, bool followLinks) {
  struct stat info {};
  const int rc = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return rc == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string cleanPath(std::string_view path) {
  const bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string_view::npos) next = path.size();
    const std::string_view part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string directoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return cleanPath(path.substr(0, slash + 1));
}

FileRead readWholeFile(const std::string& path, std::size_t limit) {
  FileRead result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      result.missing = true;
    } else {
      result.error = PathError("open", path, errno);
    }
    return result;
  }
  char buffer[8192];
  for (;;) {
    // One byte past the limit is enough to know the file is too large.
    const std::size_t room = std::min(sizeof buffer, limit + 1 - result.bytes.size());
    const ssize_t n = ::read(fd, buffer, room);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = PathError("read", path, errno);
      result.bytes.clear();
      break;
    }
    result.bytes.append(buffer, static_cast<std::size_t>(n));
    if (result.bytes.size() > limit) {
      result.error = Error::New("read " + path + ": file too large");
      result.bytes.clear();
      break;
    }
  }
  ::close(fd);
  return result;
}

Error makeDirectories(const std::string& dir, unsigned mode) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Error();
    return PathError("mkdir", dir, ENOTDIR);
  }
  // Make sure the parent exists, then this directory.
  std::size_t end = dir.size();
  while (end > 0 && dir[end - 1] == '/') --end;
  std::size_t start = end;
  while (start > 0 && dir[start - 1] != '/') --start;
  if (start > 1) {
    if (Error err = makeDirectories(dir.substr(0, start - 1), mode)) return err;
  }
  if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) != 0) {
    const int errnum = errno;
    // "a/." and a directory made meanwhile by another run both count as made.
    if (IsDirectory(dir, false)) return Error();
    return PathError("mkdir", dir, errnum);
  }
  return Error();
}

Error writeFileInPlace(const std::string& path, std::string_view bytes, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return PathError("open", path, errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int errnum = errno;
      ::close(fd);
      return PathError("write", path, errnum);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return PathError("close", path, errno);
  return Error();
}

}  // namespace quellmarch
