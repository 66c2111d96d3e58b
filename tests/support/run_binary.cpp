/*
 * Starts the program under test with its standard streams on files in a fresh scratch directory,
 * then reaps it and collects its output and exit code. startProgram builds the execve lists and
 * hands them to startChild, which uses posix_spawn, or fork, setrlimit and execve when a resource
 * cap is given. The StartedProcess holds the pid and the TempDir whose stdout and stderr files
 * waitProgram reads, so it must live until waitProgram returns. The run and start functions wrap
 * this pair for the client binary.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// A file that cannot be opened gives an empty string.
std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The argument and environment lists execve takes, over strings kept as long
/// as the lists are.
class ExecLists {
 public:
  ExecLists(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env)
      : argvStrings_{program} {
    argvStrings_.insert(argvStrings_.end(), args.begin(), args.end());
    // The child gets only these variables, in key order; nothing is inherited from the test
    // process.
    for (const auto& [k, v] : env) envStrings_.push_back(k + "=" + v);
    // Pointers are taken only once both string vectors are complete, because growing a vector
    // later would move its strings and leave the pointers dangling; copying is deleted for the
    // same reason.
    for (auto& a : argvStrings_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (auto& e : envStrings_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  ExecLists(const ExecLists&) = delete;
  ExecLists& operator=(const ExecLists&) = delete;

  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> argvStrings_;
  std::vector<std::string> envStrings_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

/// Starts `argv[0]` with its standard streams on the given files; with
/// `cap`, the child sets that limit on itself before exec.
pid_t startChild(char* const* argv, char* const* envp, const std::string& inPath, const std::string& outPath,
                 const std::string& errPath, const std::optional<ResourceCap>& cap) {
  pid_t pid = 0;
  if (!cap) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn does no PATH search, so `argv[0]` must be a path to the program.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }
  // posix_spawn cannot set a limit for the child alone, so fork; between fork
  // and exec the child only makes system calls, as it must in a process with
  // other threads (the loopback stand-in's).
  const int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The soft and hard limits are equal, so the child cannot raise its own cap.
  const rlimit limit{cap->value, cap->value};
  // The child is forked only when all three files opened.
  pid = in >= 0 && out >= 0 && err >= 0 ? ::fork() : -1;
  if (pid == 0) {
    // Exit code 127 reports a failed setup or exec, and waitProgram hands it back as the exit
    // code.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::setrlimit(cap->resource, &limit) != 0) {
      ::_exit(127);
    }
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  // The parent's copies are closed; the child already has its own.
  for (const int fd : {in, out, err}) {
    if (fd >= 0) ::close(fd);
  }
  return pid > 0 ? pid : -1;
}

}  // namespace

StartedProcess startProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env,
                            const std::optional<std::string>& stdinBytes,
                            const std::optional<ResourceCap>& cap) {
  StartedProcess started;
  // The scratch directory belongs to the StartedProcess, so the child's output files remain until
  // waitProgram has read them.
  started.scratch = std::make_unique<TempDir>();
  const TempDir& scratch = *started.scratch;
  // With no bytes given, an empty file: at its end from the start.
  const std::string inPath = scratch.write("stdin", stdinBytes.value_or(""));
  const std::string outPath = scratch.path() + "/stdout";
  const std::string errPath = scratch.path() + "/stderr";

  const ExecLists lists(program, args, env);
  started.pid = startChild(lists.argv(), lists.envp(), inPath, outPath, errPath, cap);
  if (started.pid < 0) throw std::runtime_error("cannot start " + program);
  return started;
}

ProcessResult waitProgram(StartedProcess& started) {
  int status = 0;
  // waitpid is called again until it reports the child.
  while (waitpid(started.pid, &status, 0) < 0) {
  }
  ProcessResult result;
  result.out = readWhole(started.scratch->path() + "/stdout");
  result.err = readWhole(started.scratch->path() + "/stderr");
  // A child ended by a signal is given 128 plus the signal number, as a shell does; SIGKILL (9)
  // gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         const std::optional<std::string>& stdinBytes) {
  StartedProcess started = startProgram(program, args, env, stdinBytes);
  return waitProgram(started);
}

ProcessResult runClient(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                        const std::optional<std::string>& stdinBytes) {
  return runProgram(QUELLMARCH_BINARY, args, env, stdinBytes);
}

StartedProcess startClient(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  return startProgram(QUELLMARCH_BINARY, args, env);
}

// A non-negative `outFd` becomes the child's stdout, and a negative one leaves the child with
// stdout closed. Only stderr goes to a scratch file, so waitProgram finds no stdout file to read.
StartedProcess startClientWithOutput(const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env, int outFd) {
  StartedProcess started;
  started.scratch = std::make_unique<TempDir>();
  const std::string errPath = started.scratch->path() + "/stderr";
  const std::string inPath = started.scratch->write("stdin", "");
  const ExecLists lists(QUELLMARCH_BINARY, args, env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  } else {
    posix_spawn_file_actions_addclose(&actions, 1);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int rc = posix_spawn(&started.pid, lists.argv()[0], &actions, nullptr, lists.argv(), lists.envp());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start the client");
  return started;
}

ProcessResult runClientWithMemoryCap(const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env, std::size_t capBytes,
                                     const std::optional<std::string>& stdinBytes) {
  // RLIMIT_AS caps the child's whole address space at `capBytes`, so allocations beyond it fail.
  StartedProcess started = startProgram(QUELLMARCH_BINARY, args, env, stdinBytes, ResourceCap{RLIMIT_AS, capBytes});
  return waitProgram(started);
}

ProcessResult runClientWithFileSizeCap(const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& env, std::size_t capBytes) {
  // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the child unless it ignores the signal;
  // if it does, the write fails with EFBIG instead.
  StartedProcess started = startProgram(QUELLMARCH_BINARY, args, env, std::nullopt, ResourceCap{RLIMIT_FSIZE, capBytes});
  return waitProgram(started);
}

std::map<std::string, std::string> cleanEnvironment(const std::string& home) {
  return {{"PATH", std::string(QUELLMARCH_STAND_INS_DIR) + ":/usr/bin:/bin"}, {"HOME", home}};
}

}  // namespace quellmarch::test
