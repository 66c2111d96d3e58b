#include "platform/captured_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace quellmarch {
namespace {

/// How long one wait may last before the context is looked at again: a
/// context can be cancelled without notice, so waits are sliced.
constexpr std::chrono::milliseconds kContextPollSlice{50};

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int pollTimeoutMs(const Context& ctx) {
  auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(kContextPollSlice);
  if (auto remaining = ctx.remaining()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*remaining);
    slice = std::clamp(left, std::chrono::milliseconds(0), slice);
  }
  return static_cast<int>(slice.count());
}

std::string quoted(const std::string& program) { return "\"" + program + "\""; }

Error startError(const std::string& program, int code) {
  // posix_spawnp reports a program missing from every PATH directory as ENOENT.
  if (code == ENOENT) return Error::make(quoted(program) + ": executable file not found in PATH");
  return Error::make("start " + quoted(program) + ": " + std::strerror(code));
}

Error exitError(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return Error::make("exit status " + std::to_string(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) return Error::make(std::string("signal: ") + strsignal(WTERMSIG(status)));
  return Error::make("wait status " + std::to_string(status));
}

/// Writing to a program that no longer reads must fail with EPIPE, not end
/// this process: SIGPIPE stays blocked on this thread while the input is fed,
/// and one raised meanwhile is taken off the queue before the mask returns.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) && !sigismember(&previous_, SIGPIPE)) {
      const timespec noWait{0, 0};
      while (sigtimedwait(&pipeOnly_, nullptr, &noWait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipeOnly_;
  sigset_t previous_;
};

struct Spawned {
  pid_t pid = -1;
  int outFd = -1;  ///< read end of the one pipe behind standard output and error
  int inFd = -1;   ///< write end of standard input; -1 when it is the null device
  Error error;
};

Spawned spawn(const std::string& program, const std::vector<std::string>& args, bool withInput) {
  Spawned s;
  int outPipe[2] = {-1, -1};
  int inPipe[2] = {-1, -1};
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || (withInput && ::pipe2(inPipe, O_CLOEXEC) != 0)) {
    s.error = Error::make("start " + quoted(program) + ": pipe: " + std::strerror(errno));
    for (int fd : {outPipe[0], outPipe[1], inPipe[0], inPipe[1]}) closeFd(fd);
    return s;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (withInput) {
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDERR_FILENO);

  // The program starts with no signal blocked and SIGPIPE and SIGXFSZ at
  // their defaults, whatever this process had set for itself (it ignores
  // SIGXFSZ to see an oversized write fail; an ignored signal would outlive
  // the exec).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaulted;
  sigemptyset(&defaulted);
  sigaddset(&defaulted, SIGPIPE);
  sigaddset(&defaulted, SIGXFSZ);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaulted);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const int rc = ::posix_spawnp(&s.pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  closeFd(outPipe[1]);
  closeFd(inPipe[0]);
  if (rc != 0) {
    closeFd(outPipe[0]);
    closeFd(inPipe[1]);
    s.pid = -1;
    s.error = startError(program, rc);
    return s;
  }
  s.outFd = outPipe[0];
  s.inFd = inPipe[1];
  if (s.inFd >= 0) ::fcntl(s.inFd, F_SETFL, ::fcntl(s.inFd, F_GETFL) | O_NONBLOCK);
  return s;
}

/// Feeds the input and collects the output until the program closes its
/// output; gives the context's error when the context ended first.
Error exchange(const Context& ctx, Spawned& s, const std::string& input, std::string& output) {
  SigpipeBlock sigpipeBlock;
  std::size_t written = 0;
  if (s.inFd >= 0 && input.empty()) closeFd(s.inFd);
  char buffer[16384];
  while (s.outFd >= 0) {
    if (Error err = ctx.err(); err.failed()) return err;
    pollfd fds[2];
    nfds_t count = 0;
    fds[count++] = {s.outFd, POLLIN, 0};
    if (s.inFd >= 0) fds[count++] = {s.inFd, POLLOUT, 0};
    const int ready = ::poll(fds, count, pollTimeoutMs(ctx));
    if (ready < 0 && errno != EINTR) return Error::make(std::string("poll: ") + std::strerror(errno));
    if (ready <= 0) continue;

    if (count == 2 && fds[1].revents != 0) {
      const ssize_t n = ::write(s.inFd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A program that stops reading early simply does not get the rest.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) closeFd(s.inFd);
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(s.outFd, buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        closeFd(s.outFd);
      }
    }
  }
  closeFd(s.inFd);
  return {};
}

/// Waits for the program to end; kills it when the context ends first.
Error reap(const Context& ctx, pid_t pid, bool killFirst) {
  if (killFirst) ::kill(pid, SIGKILL);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, killFirst ? 0 : WNOHANG);
    if (r == pid) return exitError(status);
    if (r < 0 && errno != EINTR) return Error::make(std::string("wait: ") + std::strerror(errno));
    if (r == 0) {
      if (ctx.done()) {
        ::kill(pid, SIGKILL);
        killFirst = true;
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

}  // namespace

Result<std::string> runCaptured(const Context& ctx, const std::string& program,
                                const std::vector<std::string>& args, const std::optional<std::string>& input) {
  if (Error err = ctx.err(); err.failed()) return err;
  Spawned spawned = spawn(program, args, input.has_value());
  if (spawned.error.failed()) return spawned.error;

  std::string output;
  const Error ended = exchange(ctx, spawned, input.value_or(std::string()), output);
  closeFd(spawned.outFd);
  closeFd(spawned.inFd);
  const Error exited = reap(ctx, spawned.pid, ended.failed());
  if (ended.failed()) return {std::move(output), Error::wrap(ended, quoted(program) + " killed: " + ended.text())};
  if (Error err = ctx.err(); err.failed() && exited.failed()) {
    return {std::move(output), Error::wrap(err, quoted(program) + " killed: " + err.text())};
  }
  return {std::move(output), exited};
}

}  // namespace quellmarch
