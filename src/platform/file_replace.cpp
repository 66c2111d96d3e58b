#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include "platform/descriptor_io.h"
#include "platform/file_owner.h"
#include "platform/file_paths.h"
#include "platform/owned_fd.h"

namespace quellmarch {
namespace {

/// Tries at a fresh name when one is taken (by a file a killed run left).
constexpr int kNameAttempts = 16;

/// The folder part of `path` as written, with its final slash ("" for none).
std::string folderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string randomSuffix() {
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Names only have to differ from files already there; O_EXCL checks it.
    static unsigned counter = 0;
    const unsigned mixed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mixed >> (i * 5));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

/// A temporary file beside the target, removed unless it was renamed into
/// place. A run killed before that leaves it behind, hidden and never read.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    (void)fd_.close();
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  /// Creates it next to `target`, with `mode` under the file-creation mask.
  int create(const std::string& target, unsigned mode) {
    const std::string prefix = folderPrefix(target) + "." + target.substr(folderPrefix(target).size()) + ".tmp-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string name = prefix + randomSuffix();
      fd_ = OwnedFd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode)));
      if (fd_.get() >= 0) {
        name_ = name;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }
  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  /// Closes the file; the error of the close, or 0.
  int closeFile() { return fd_.close(); }
  /// Keeps the file: it now stands at the target's name.
  void renamed() { name_.clear(); }

 private:
  OwnedFd fd_;
  std::string name_;
};

/// Flushes the folder, so that the rename itself survives a crash. Some file
/// systems cannot flush a folder; the file is in place either way.
void syncFolder(const std::string& target) {
  const std::string prefix = folderPrefix(target);
  const std::string folder = prefix.empty() ? "." : prefix;
  const OwnedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

Error replaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode) {
  std::optional<struct stat> old;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return Error::make("replace " + path + ": not a regular file");
    old = info;
  } else if (errno != ENOENT) {
    return pathError("replace", path, errno);
  }

  TemporaryFile temp;
  if (const int err = temp.create(path, newFileMode); err != 0) return pathError("create", path, err);
  if (const int err = writeAll(temp.fd(), bytes); err != 0) return pathError("write", path, err);
  if (old) {
    // Anyone but root makes a replacement of their own; a member of the old
    // file's group still keeps the group, so the other members keep access.
    takeOwnerAndGroup(temp.fd(), old->st_uid, old->st_gid);
    if (::fchmod(temp.fd(), old->st_mode & 07777) != 0) return pathError("chmod", path, errno);
  }
  if (::fsync(temp.fd()) != 0) return pathError("sync", path, errno);
  if (const int err = temp.closeFile(); err != 0) return pathError("close", path, err);
  if (::rename(temp.name().c_str(), path.c_str()) != 0) return pathError("rename", path, errno);
  temp.renamed();
  syncFolder(path);
  return Error();
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace quellmarch
