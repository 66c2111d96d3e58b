// A file descriptor this run owns. It is closed when its owner goes, so no
// early return and no exception leaves it open.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quellmarch {

class OwnedFd {
 public:
  OwnedFd() = default;
  /// Takes `fd`, which may be -1 (an open that failed): then nothing is owned.
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { (void)close(); }
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }

  /// Closes it now: the close's errno, or 0 (also when nothing was owned).
  /// A written file's close can report a late write error.
  int close() {
    if (fd_ < 0) return 0;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_ = -1;
};

}  // namespace quellmarch
