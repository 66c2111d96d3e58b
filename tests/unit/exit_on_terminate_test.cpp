#include "platform/exit_on_terminate.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <new>
#include <string>

namespace quellmarch {
namespace {

/// Runs `body` in a child process with the handler installed and gives how
/// the child ended: its exit status, or 128 plus the signal that ended it.
int endingOf(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::set_terminate(exitOnTerminate);
    body();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

[[gnu::noinline]] void throwBadAlloc() { throw std::bad_alloc(); }

void throwThroughNoexcept() noexcept { throwBadAlloc(); }

TEST(ExitOnTerminate, EveryWayToTerminateEndsWithStatusOne) {
  const struct {
    std::string name;
    std::function<void()> body;
  } cases[] = {
      {"std::terminate", [] { std::terminate(); }},
      {"an exception leaving a noexcept function", [] { throwThroughNoexcept(); }},
      {"a rethrow without an active exception", [] { throw; }},
  };
  for (const auto& c : cases) EXPECT_EQ(endingOf(c.body), 1) << c.name;
  // The child itself ends normally otherwise: the status comes from the handler.
  EXPECT_EQ(endingOf([] {}), 0);
}

}  // namespace
}  // namespace quellmarch
