#include "platform/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace quellmarch {
namespace {

/// In a child with descriptor `closedFd` closed: 1 unless every standard
/// descriptor is then open, only `closedFd` is reported closed, and it holds
/// the null device (character device 1,3); 0 when all holds.
int checkInChild(int closedFd) {
  // The other standard descriptors are on a plain file of the test's own, so
  // the only device among them is the one the hold put there.
  const test::TempDir dir;
  const std::string plain = dir.write("plain", "");
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Whatever the test runner left on the standard descriptors: all open.
    const int plainFd = ::open(plain.c_str(), O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(plainFd, fd);
    if (plainFd > 2) ::close(plainFd);
    ::close(closedFd);
    const ClosedStandardStreams closed = holdClosedStandardStreams();
    const bool flags[] = {closed.input, closed.output, closed.error};
    for (int fd = 0; fd <= 2; ++fd) {
      if (flags[fd] != (fd == closedFd) || ::fcntl(fd, F_GETFD) < 0) ::_exit(1);
    }
    struct stat held {};
    const bool nullDevice = ::fstat(closedFd, &held) == 0 && S_ISCHR(held.st_mode) && major(held.st_rdev) == 1 &&
                            minor(held.st_rdev) == 3;
    // The next descriptor opened gets a number above the standard ones.
    const int next = ::open(plain.c_str(), O_RDONLY);
    ::_exit(nullDevice && next > 2 ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(StandardStreams, AClosedStandardDescriptorIsHeldOnTheNullDevice) {
  for (int fd = 0; fd <= 2; ++fd) EXPECT_EQ(checkInChild(fd), 0) << "descriptor " << fd;
}

}  // namespace
}  // namespace quellmarch
