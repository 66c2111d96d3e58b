#include "platform/file_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace quellmarch {
namespace {

bool isDirectory(const std::string& path, bool followLinks) {
  struct stat info {};
  const int rc = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return rc == 0 && S_ISDIR(info.st_mode);
}

/// As many links in a row as the kernel itself follows before it gives up.
constexpr int kMaxLinkHops = 40;

/// The first guess at a target's length when the link does not tell it
/// (the kernel's own links in /proc give 0 or a fixed figure).
constexpr std::size_t kFirstTargetGuess = 256;

/// The target of the link at `path`. The size the link gave is only a first
/// guess: it may have been rewritten to a longer target meanwhile, or be one
/// of the kernel's links whose size says nothing, so the buffer doubles until
/// the target fits or the longest path the system takes is passed.
Result<std::string> readLinkTarget(const std::string& path, off_t sizeSeen) {
  std::size_t room = sizeSeen > 0 ? static_cast<std::size_t>(sizeSeen) + 1 : kFirstTargetGuess;
  for (;;) {
    std::string target(room, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return pathError("readlink", path, errno);
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    if (room >= PATH_MAX) return pathError("readlink", path, ENAMETOOLONG);
    room = std::min<std::size_t>(room * 2, PATH_MAX);
  }
}

}  // namespace

Error pathError(std::string_view operation, const std::string& path, int errnum) {
  std::string reason = std::strerror(errnum);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return Error::make(std::string(operation) + " " + path + ": " + reason);
}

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

Result<std::string> followFinalLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info {};
    // Whatever keeps the path from being looked at (a missing file, a part
    // that is no folder) is met again, and reported, by what comes next.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    Result<std::string> read = readLinkTarget(current, info.st_size);
    if (!read.ok()) return read.error;
    std::string& target = read.value;
    if (target.empty()) return pathError("readlink", current, ENOENT);
    if (target.front() == '/') {
      current = target;
      continue;
    }
    // The link's folder as written, not cleaned: ".." after a linked folder
    // is for the kernel to resolve.
    const std::size_t slash = current.rfind('/');
    current = slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
  }
  return pathError("resolve", path, ELOOP);
}

}  // namespace quellmarch
