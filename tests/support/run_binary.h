// Runs the built client as a child process with exactly the environment a
// test gives (nothing inherited), standard input from the given bytes (an
// empty file when none), and collects stdout, stderr and the exit status.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quellmarch::test {

struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;
};

/// A child started and not yet waited for, so that several can run at once.
struct StartedProcess {
  pid_t pid = -1;
  std::unique_ptr<TempDir> scratch;  ///< its standard streams
};

/// A limit the child sets on itself before it starts the program
/// (setrlimit: RLIMIT_AS, RLIMIT_FSIZE, ...).
struct ResourceCap {
  decltype(RLIMIT_AS) resource;
  std::size_t value;
};

StartedProcess startProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env,
                            const std::optional<std::string>& stdinBytes = std::nullopt,
                            const std::optional<ResourceCap>& cap = std::nullopt);
/// Waits for the child to end and collects what it wrote.
ProcessResult waitProgram(StartedProcess& started);

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         const std::optional<std::string>& stdinBytes = std::nullopt);

/// Runs the client binary under test.
ProcessResult runClient(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                        const std::optional<std::string>& stdinBytes = std::nullopt);

/// Starts the client binary under test without waiting for it.
StartedProcess startClient(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);

/// Starts the client with its standard output on the descriptor `outFd`
/// (closed in the child when -1) rather than a file; standard input is an
/// empty file and standard error is collected as usual. waitProgram then
/// gives an empty `out`.
StartedProcess startClientWithOutput(const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env, int outFd);

/// False in sanitizer builds: they reserve terabytes of address space before
/// main, so a program under an address-space cap cannot even start.
#ifdef QUELLMARCH_SANITIZED_BUILD
inline constexpr bool kMemoryCapUsable = false;
#else
inline constexpr bool kMemoryCapUsable = true;
#endif

/// runClient with the child's address space capped at `capBytes`
/// (RLIMIT_AS, set in the child before it starts the client), so that
/// running out of memory happens at a size the test chooses.
ProcessResult runClientWithMemoryCap(const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env, std::size_t capBytes,
                                     const std::optional<std::string>& stdinBytes = std::nullopt);

/// runClient with the size of every file the child writes capped at
/// `capBytes` (RLIMIT_FSIZE): a full disk of the test's own. Its standard
/// output and error are files too, so the cap must leave room for them.
ProcessResult runClientWithFileSizeCap(const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& env, std::size_t capBytes);

/// A minimal clean environment: PATH with the stand-ins first, HOME in `home`.
std::map<std::string, std::string> cleanEnvironment(const std::string& home);

}  // namespace quellmarch::test
