#include "config/profile_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/file_lock.h"

namespace quellmarch {
namespace {

Error pathError(std::string_view operation, const std::string& path, int errnum) {
  std::string reason = std::strerror(errnum);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return Error::make(std::string(operation) + " " + path + ": " + reason);
}

bool isDirectory(const std::string& path, bool followLinks) {
  struct stat info {};
  const int rc = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return rc == 0 && S_ISDIR(info.st_mode);
}

/// An open descriptor, closed when it goes; closing it ends a lock taken
/// through it.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileRead readOpenFile(int fd, const std::string& path) {
  FileRead result;
  char buffer[8192];
  for (;;) {
    // One byte past the limit is enough to know the file is too large.
    const std::size_t room = std::min(sizeof buffer, kMaxFileBytes + 1 - result.bytes.size());
    const ssize_t n = ::read(fd, buffer, room);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = pathError("read", path, errno);
      result.bytes.clear();
      break;
    }
    result.bytes.append(buffer, static_cast<std::size_t>(n));
    if (result.bytes.size() > kMaxFileBytes) {
      result.error = Error::make("read " + path + ": file too large");
      result.bytes.clear();
      break;
    }
  }
  return result;
}

FileRead missingFile() {
  FileRead result;
  result.missing = true;
  return result;
}

/// Whether `path` still names the open file: one that was replaced or removed
/// while this run waited for its lock is no longer the one others read.
bool stillNamedBy(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0) return true;
  if (::stat(path.c_str(), &named) != 0) return errno != ENOENT;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

/// Bounds the starting over when the file keeps being replaced under the
/// lock by something that does not take it; the last try goes on regardless.
constexpr int kLockAttempts = 8;

/// Opens the file, waits for the exclusive lock and reads the file through
/// the same descriptor, which `held` keeps open (and so locked) until the
/// rewrite is written. Reading through a second descriptor would have to take
/// the lock again and wait for this one.
FileRead readUnderExclusiveLock(const std::string& path, unsigned dirMode, unsigned fileMode, Descriptor& held) {
  for (int attempt = 1;; ++attempt) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
      if (errno != ENOENT) return FileRead{"", false, pathError("open", path, errno)};
      // A missing file is made now, empty, so that there is something to
      // lock: two runs that both found it missing then take turns as well.
      // Empty reads the same as missing. When it cannot be made, the write
      // that follows meets the same failure and reports it.
      if (makeDirectories(directoryOf(path), dirMode).failed()) return missingFile();
      file = Descriptor(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, static_cast<mode_t>(fileMode)));
      if (file.get() < 0) return missingFile();
    }
    const bool locked = lockOpenFile(file.get(), true);
    if (locked && attempt < kLockAttempts && !stillNamedBy(file.get(), path)) continue;
    FileRead read = readOpenFile(file.get(), path);
    held = std::move(file);
    return read;
  }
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

FileRead readWholeFile(const std::string& path) {
  // Only an existing file is locked: a reader never makes one.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return missingFile();
    return FileRead{"", false, pathError("open", path, errno)};
  }
  // A run rewriting the file holds its lock exclusively from before it reads
  // until after it writes, so the text read under a shared lock is whole.
  lockOpenFile(file.get(), false);
  return readOpenFile(file.get(), path);
}

Error makeDirectories(const std::string& dir, unsigned mode) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Error();
    return pathError("mkdir", dir, ENOTDIR);
  }
  // Make sure the parent exists, then this directory.
  std::size_t end = dir.size();
  while (end > 0 && dir[end - 1] == '/') --end;
  std::size_t start = end;
  while (start > 0 && dir[start - 1] != '/') --start;
  if (start > 1) {
    if (Error err = makeDirectories(dir.substr(0, start - 1), mode); err.failed()) return err;
  }
  if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) != 0) {
    const int errnum = errno;
    // "a/." and a directory made meanwhile by another run both count as made.
    if (isDirectory(dir, false)) return Error();
    return pathError("mkdir", dir, errnum);
  }
  return Error();
}

Error writeFileInPlace(const std::string& path, std::string_view bytes, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return pathError("open", path, errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int errnum = errno;
      ::close(fd);
      return pathError("write", path, errnum);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return pathError("close", path, errno);
  return Error();
}

Error rewriteFileLocked(const std::string& path, unsigned dirMode, unsigned fileMode, const FileRewrite& rewrite) {
  Descriptor held;
  const FileRead read = readUnderExclusiveLock(path, dirMode, fileMode, held);
  Result<std::optional<std::string>> rewritten = rewrite(read);
  if (!rewritten.ok()) return rewritten.error;
  if (!rewritten.value) return Error();
  if (Error err = makeDirectories(directoryOf(path), dirMode); err.failed()) return err;
  // Written through a second descriptor that takes no lock of its own: the
  // lock stays with `held` until it closes, after this write.
  return writeFileInPlace(path, *rewritten.value, fileMode);
}

}  // namespace quellmarch
