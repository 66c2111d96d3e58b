#include "platform/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quellmarch {
namespace {

Error startError(const std::string& program, int code) {
  if (code == ENOENT) return Error::make("exec: \"" + program + "\": executable file not found in $PATH");
  return Error::make("exec: \"" + program + "\": " + std::strerror(code));
}

/// Starts the program from a short-lived intermediate child that exits as
/// soon as the program has started: the program is then adopted by init,
/// which reaps it, so it never stays behind as a zombie of ours however long
/// it runs, and we never wait for it. The intermediate's exit status carries
/// the start error back.
Error startDetached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Everything the intermediate child needs is prepared here, so that after
  // fork it only starts the program and exits.
  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) return startError(program, rc);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The program may outlive us; it keeps none of our other descriptors.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif

  // This process ignores SIGXFSZ to see an oversized write fail; an ignored
  // signal outlives the exec, so the program gets the default back.
  posix_spawnattr_t attr;
  if (int rc = posix_spawnattr_init(&attr); rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return startError(program, rc);
  }
  sigset_t defaulted;
  sigemptyset(&defaulted);
  sigaddset(&defaulted, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaulted);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  const pid_t intermediate = ::fork();
  if (intermediate == 0) {
    pid_t started = 0;
    const int rc = ::posix_spawnp(&started, argv[0], &actions, &attr, argv.data(), environ);
    ::_exit(rc > 255 ? 255 : rc);
  }
  const int forkErrno = errno;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (intermediate < 0) return startError(program, forkErrno);

  int status = 0;
  while (::waitpid(intermediate, &status, 0) < 0) {
    if (errno != EINTR) return startError(program, errno);
  }
  if (!WIFEXITED(status)) return Error::make("exec: \"" + program + "\": start interrupted");
  if (const int code = WEXITSTATUS(status); code != 0) return startError(program, code);
  return {};
}

}  // namespace

std::function<Error(const std::string&, const std::vector<std::string>&)> execCommand = startDetached;

}  // namespace quellmarch
