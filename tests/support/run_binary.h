// Runs the built client as a child process with exactly the environment a
// test gives (nothing inherited), standard input from the given bytes (the
// null device when none), and collects stdout, stderr and the exit status.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quellmarch::test {

struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;
};

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         const std::optional<std::string>& stdinBytes = std::nullopt);

/// Runs the client binary under test.
ProcessResult RunClient(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                        const std::optional<std::string>& stdinBytes = std::nullopt);

/// A minimal clean environment: PATH with the stand-ins first, HOME in `home`.
std::map<std::string, std::string> CleanEnvironment(const std::string& home);

}  // namespace quellmarch::test
