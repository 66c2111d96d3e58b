// The Agent Query guard: agent-only options, recognition of the three Agent
// Query commands and, for a strict `query sql`, the SQL payload.
#pragma once

#include <string>

#include "base/args.h"

namespace quellmarch {

/// The acknowledgement that switches strict mode on.
inline constexpr const char* kNoSensitiveOutputOption = "--no-sensitive-output";
/// Sends the raw answer to a file; takes the next word as its path.
inline constexpr const char* kAgentOutputFileOption = "--agent-output-file";

inline constexpr const char* kInvalidStrictOption = "Invalid strict option.";
inline constexpr const char* kDeprecatedAcknowledgement =
    "Deprecated Agent Query option. Use --no-sensitive-output.";
inline constexpr const char* kOutputFilePathRequired = "Output file path is required.";

struct AgentQueryOptions {
  Args normalizedArgs;      ///< the words less the agent-only options
  std::string command;      ///< meta command of the recognised command
  bool hasAcknowledgement = false;
  bool strict = false;      ///< --no-sensitive-output was present
  std::string agentOutputFile;
  std::string sqlB64;
  std::string errorMessage;  ///< empty when there is no option error
};

struct AgentQueryGuardResult {
  AgentQueryOptions options;
  bool recognised = false;
};

/// Takes the agent-only options out of `args`, recognises the three Agent
/// Query commands on what remains and checks the options. For a recognised
/// strict `query sql` it also reads the SQL payload (standard input or a file
/// included), so that happens before any configuration, keychain or network use.
AgentQueryGuardResult parseAgentQueryOptions(const Args& args);

/// The table list of `schema describe`: the fourth word trimmed, for exactly
/// `<w1> <w2> --tables <list> --json`; empty text otherwise.
std::string schemaDescribeTablesFromArgs(const Args& args);

}  // namespace quellmarch
