// Arbitrary word lists through the normalizer, the Agent Query option scan and
// the rule table. Words are separated by NUL bytes in the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent_query/agent_query_options.h"
#include "agent_query/sql_payload.h"
#include "cli/command_rules.h"
#include "cli/normalizer.h"
#include "platform/standard_input.h"

using namespace quellmarch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Standard input is never the fuzzer's, and a path among the words may
  // name anything (a FIFO would hang the run, /dev/zero never ends): a
  // payload from either reads as empty.
  agentQueryStdin = [] { return Result<std::string>(std::string()); };
  agentQuerySqlFile = [](const std::string&) { return Result<std::string>(std::string()); };

  Args words;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  words.push_back(current);

  const NormalizedArgs normalized = normalizeFlexibleJsonArgs(words);
  (void)commandMeta(words);
  if (!normalized.error.message.empty()) return 0;
  const AgentQueryGuardResult guard = parseAgentQueryOptions(normalized.args);
  const Args& remaining = guard.recognised ? guard.options.normalizedArgs : normalized.args;
  for (const CommandRule& rule : commandRules()) {
    if (rule.matches(remaining)) break;
  }
  return 0;
}
