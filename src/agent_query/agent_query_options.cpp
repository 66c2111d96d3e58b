#include "agent_query/agent_query_options.h"

namespace quellmarch {

// Placeholder until the guard is built: nothing is recognised, so the Agent
// Query rules refuse every word list.
AgentQueryGuardResult parseAgentQueryOptions(const Args& args) {
  AgentQueryGuardResult result;
  result.options.NormalizedArgs = args;
  return result;
}

}  // namespace quellmarch
