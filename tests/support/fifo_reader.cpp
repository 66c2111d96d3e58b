#include "support/fifo_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/descriptor_io.h"
#include "support/read_to_end.h"

namespace quellmarch::test {
namespace {

struct PipeEnds {
  OwnedFd read;
  OwnedFd write;
};

PipeEnds makePipe() {
  int fds[2] = {-1, -1};
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0) << std::strerror(errno);
  return {OwnedFd(fds[0]), OwnedFd(fds[1])};
}

/// The child's whole life; only system calls, as after a fork of a process
/// that may run threads. Its first byte on `ready` is 0 once the FIFO is open,
/// or the errno that stopped it. It reads when the test closes `go`.
[[noreturn]] void readAsUser(const char* path, const OtherUser& reader, int ready, PipeEnds& go, int result) {
  // Its own copy of the test's end would keep `go` open for good.
  (void)go.write.close();
  auto stop = [ready](int errnum) {
    const unsigned char code = static_cast<unsigned char>(errnum == 0 ? EIO : errnum);
    (void)::write(ready, &code, 1);
    ::_exit(1);
  };
  if (reader.uid != ::geteuid() && !becomeUser(reader)) stop(errno);
  // Without waiting for a writer: the writer to come is the code under test.
  const int fifo = ::open(path, O_RDONLY | O_NONBLOCK);
  if (fifo < 0) stop(errno);
  const unsigned char opened = 0;
  if (::write(ready, &opened, 1) != 1) ::_exit(1);
  char byte = 0;
  while (::read(go.read.get(), &byte, 1) < 0 && errno == EINTR) {
  }
  // Drains what is there; an empty FIFO ends it (no data, or no writer left).
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fifo, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (writeAll(result, std::string_view(buffer, static_cast<std::size_t>(n))) != 0) ::_exit(1);
  }
  ::_exit(0);
}

}  // namespace

FifoReader::FifoReader(const std::string& path, uid_t uid) {
  PipeEnds ready = makePipe();
  PipeEnds go = makePipe();
  PipeEnds result = makePipe();
  // Made before the fork: the child allocates nothing.
  const OtherUser reader{uid, kNobody, {}};
  pid_ = ::fork();
  if (pid_ == 0) readAsUser(path.c_str(), reader, ready.write.get(), go, result.write.get());
  EXPECT_GT(pid_, 0) << std::strerror(errno);
  (void)ready.write.close();
  go_ = std::move(go.write);
  result_ = std::move(result.read);
  unsigned char code = EIO;
  ssize_t n = 0;
  while ((n = ::read(ready.read.get(), &code, 1)) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(n == 1 && code == 0) << "the reader could not open " << path << ": "
                                   << std::strerror(n == 1 ? code : EIO);
}

FifoReader::~FifoReader() { (void)take(); }

std::string FifoReader::take() {
  if (pid_ <= 0) return {};
  (void)go_.close();
  const std::string bytes = readToEnd(result_.get());
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader failed";
  return bytes;
}

}  // namespace quellmarch::test
