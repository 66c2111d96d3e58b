#include "support/run_binary.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

StartedProcess startProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env,
                            const std::optional<std::string>& stdinBytes) {
  StartedProcess started;
  started.scratch = std::make_unique<TempDir>();
  const TempDir& scratch = *started.scratch;
  const std::string inPath = stdinBytes ? scratch.Write("stdin", *stdinBytes) : "/dev/null";
  const std::string outPath = scratch.path() + "/stdout";
  const std::string errPath = scratch.path() + "/stderr";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int rc = posix_spawn(&started.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  return started;
}

ProcessResult waitProgram(StartedProcess& started) {
  int status = 0;
  while (waitpid(started.pid, &status, 0) < 0) {
  }
  ProcessResult result;
  result.out = ReadWhole(started.scratch->path() + "/stdout");
  result.err = ReadWhole(started.scratch->path() + "/stderr");
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         const std::optional<std::string>& stdinBytes) {
  StartedProcess started = startProgram(program, args, env, stdinBytes);
  return waitProgram(started);
}

ProcessResult RunClient(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                        const std::optional<std::string>& stdinBytes) {
  return RunProgram(QUELLMARCH_BINARY, args, env, stdinBytes);
}

StartedProcess startClient(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  return startProgram(QUELLMARCH_BINARY, args, env);
}

std::map<std::string, std::string> CleanEnvironment(const std::string& home) {
  return {{"PATH", std::string(QUELLMARCH_STAND_INS_DIR) + ":/usr/bin:/bin"}, {"HOME", home}};
}

}  // namespace quellmarch::test
