// The Agent Query guard: agent-only options, recognition of the three Agent
// Query commands and, for a strict `query sql`, the SQL payload.
#pragma once

#include <string>

#include "base/args.h"

namespace quellmarch {

struct agentQueryOptions {
  Args NormalizedArgs;      ///< the words less the agent-only options
  std::string Command;      ///< meta command of the recognised command
  bool HasAcknowledgement = false;
  bool Strict = false;      ///< --no-sensitive-output was present
  std::string AgentOutputFile;
  std::string SQLB64;
  std::string ErrorMessage;  ///< empty when there is no option error
};

struct AgentQueryGuardResult {
  agentQueryOptions options;
  bool recognised = false;
};

AgentQueryGuardResult parseAgentQueryOptions(const Args& args);

}  // namespace quellmarch
