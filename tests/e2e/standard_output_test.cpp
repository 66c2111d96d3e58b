// Standard output that does not take the answer: a full device, a closed
// descriptor, a non-blocking pipe whose reader is slow. An answer that did not
// reach the reader whole fails the run, with nothing on standard error; a
// slow reader is waited for.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"
#include "support/sign_in_process_fixture.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

/// Commands whose answer is whole with an ordinary standard output; the
/// doctor and the version line among them, which exit 0 whatever they say.
const std::vector<std::vector<std::string>> kCommands = {
    {"version"}, {"help"}, {"doctor"}, {"doctor", "--json"}, {"config", "show", "--json"}, {"leads", "list", "--json"},
};

class StandardOutput : public ::testing::Test {
 protected:
  void SetUp() override { fixture_.storeToken("qmt_output_token"); }

  /// Runs `args` with standard output on `outFd` (-1: closed).
  ProcessResult runWithOutput(const std::vector<std::string>& args, int outFd) {
    StartedProcess started = startClientWithOutput(args, fixture_.env, outFd);
    return waitProgram(started);
  }

  SignInProcessFixture fixture_;
};

TEST_F(StandardOutput, EachCommandSucceedsWithAnOrdinaryOutput) {
  // The baseline of the two tests below: the same runs, nothing in the way.
  for (const auto& args : kCommands) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const ProcessResult r = fixture_.run(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(StandardOutput, AFullDeviceFailsTheRun) {
  // A device of our own with the numbers of the full device: every write
  // fails with "no space left".
  TempDir dir;
  const std::string device = dir.path() + "/full";
  if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device node here (not root?): " << std::strerror(errno);
  }
  const int fd = ::open(device.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  for (const auto& args : kCommands) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const ProcessResult r = runWithOutput(args, fd);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
  }
  ::close(fd);
}

TEST_F(StandardOutput, AClosedOutputFailsTheRun) {
  for (const auto& args : kCommands) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const ProcessResult r = runWithOutput(args, -1);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
  }
  // The request was still made as usual: what failed was only the output.
  // That the closed number is held at start-up, so that no socket opened
  // later takes it and gets the answer, is not seen from here; the
  // in-process test of the hold shows it (tests/unit/standard_streams_test.cpp).
  EXPECT_EQ(fixture_.requestsTo("/api/cli/leads").size(), 1u);
}

/// True once the child `pid` has ended; it stays unreaped for waitProgram.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

/// Bytes waiting in the pipe behind `fd`.
int pending(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

TEST_F(StandardOutput, ANonBlockingPipeReadSlowlyGetsTheWholeLine) {
  // One line of more than a MiB: many times what the pipe holds.
  const std::string blob(std::size_t{1} << 20, 'x');
  fixture_.server.answer("GET", "/api/cli/leads",
                         reply(200, R"({"ok":true,"instructions":"Read slowly.","data":{"blob":")" + blob +
                                        R"("},"meta":{"command":"quellmarch leads list","truncated":false}})"));
  const std::string expected = R"({"ok":true,"instructions":"Read slowly.","data":{"blob":")" + blob +
                               R"("},"meta":{"command":"quellmarch leads list","truncated":false},"error":null})" +
                               "\n";

  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Only the client's end is non-blocking, as a reader's shell may leave it.
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  const int capacity = ::fcntl(fds[0], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  StartedProcess started = startClientWithOutput({"leads", "list", "--json"}, fixture_.env, fds[1]);
  ::close(fds[1]);

  // The reader takes nothing until the pipe is full, so that each time the
  // client's next write finds no room; then it empties the pipe. A client
  // that took the full pipe for the end of its output has ended by then.
  std::string got;
  std::vector<char> buffer(static_cast<std::size_t>(capacity));
  for (;;) {
    const bool ended = hasEnded(started.pid);
    if (!ended && pending(fds[0]) < capacity) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (ended) break;
    const ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
    ASSERT_GT(n, 0);
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
  for (ssize_t n; (n = ::read(fds[0], buffer.data(), buffer.size())) > 0;) {
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fds[0]);

  const ProcessResult r = waitProgram(started);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the line differs from what the server sent";
}

}  // namespace
}  // namespace quellmarch::test
