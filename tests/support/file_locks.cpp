#include "support/file_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace quellmarch::test {
namespace {

/// Whether /proc/locks lists a waiting request ("->") on the inode. Its lines
/// read "1: -> FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF".
bool aWaitingRequestIsListed(ino_t inode) {
  std::ifstream table("/proc/locks");
  const std::string suffix = ":" + std::to_string(inode);
  std::string line;
  while (std::getline(table, line)) {
    if (line.find(" -> ") == std::string::npos) continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      if (word.size() > suffix.size() && word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

HeldLock::HeldLock(const std::string& path, bool exclusive) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  EXPECT_GE(fd_, 0) << path;
  EXPECT_EQ(::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB), 0) << path;
}

HeldLock::~HeldLock() { release(); }

void HeldLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool lockIsFree(const std::string& path, bool exclusive) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  const bool free = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

BackgroundRun::BackgroundRun(std::function<void()> work)
    : thread_([this, work = std::move(work)] {
        work();
        done_ = true;
      }) {}

BackgroundRun::~BackgroundRun() { join(); }

bool BackgroundRun::waitsForALockOn(const std::string& path) const {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  for (;;) {
    if (aWaitingRequestIsListed(info.st_ino)) return true;
    if (done_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void BackgroundRun::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace quellmarch::test
