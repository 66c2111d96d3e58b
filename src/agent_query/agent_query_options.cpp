#include "agent_query/agent_query_options.h"

#include "agent_query/agent_query_commands.h"
#include "agent_query/sql_payload.h"
#include "platform/unicode_text.h"

namespace quellmarch {
namespace {

/// Old acknowledgement words all contained this text; they no longer count as
/// consent to strict mode.
constexpr std::string_view kDeprecatedAcknowledgementMark = "iwilldont";

struct RecognisedCommand {
  bool (*matches)(const Args& args);
  const char* command;
};

constexpr RecognisedCommand kAgentQueryCommands[] = {
    {isSchemaCatalogCommand, "quellmarch schema catalog"},
    {isSchemaDescribeCommand, "quellmarch schema describe"},
    {isQuerySQLInvocation, "quellmarch query sql"},
};

constexpr std::string_view kQuerySQLCommand = "quellmarch query sql";

}  // namespace

AgentQueryGuardResult parseAgentQueryOptions(const Args& args) {
  AgentQueryGuardResult result;
  agentQueryOptions& options = result.options;

  bool outputFileSeen = false;
  bool outputFileValueMissing = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word.find(kDeprecatedAcknowledgementMark) != std::string::npos) {
      options.HasAcknowledgement = true;
      options.ErrorMessage = kDeprecatedAcknowledgement;
    } else if (word == kNoSensitiveOutputOption) {
      options.HasAcknowledgement = true;
      options.Strict = true;
    } else if (word == kAgentOutputFileOption) {
      outputFileSeen = true;
      if (i + 1 == args.size()) {
        outputFileValueMissing = true;
      } else {
        // The next word is the path whatever it looks like; it is never read
        // as an option itself.
        options.AgentOutputFile = TrimWhiteSpace(args[++i]);
      }
    } else {
      options.NormalizedArgs.push_back(word);
    }
  }

  for (const RecognisedCommand& candidate : kAgentQueryCommands) {
    if (candidate.matches(options.NormalizedArgs)) {
      options.Command = candidate.command;
      break;
    }
  }
  if (options.Command.empty()) return result;
  result.recognised = true;

  if (outputFileSeen && !options.Strict) options.ErrorMessage = kInvalidStrictOption;
  if (options.Strict) {
    if (outputFileValueMissing || (outputFileSeen && options.AgentOutputFile.empty())) {
      options.ErrorMessage = kOutputFilePathRequired;
    }
    if (options.Command == kQuerySQLCommand) {
      SQLPayload payload = strictQuerySQLB64FromArgs(options.NormalizedArgs);
      if (!payload.message.empty()) options.ErrorMessage = std::move(payload.message);
      options.SQLB64 = std::move(payload.base64);
    }
  }
  return result;
}

std::string schemaDescribeTablesFromArgs(const Args& args) {
  if (args.size() != 5 || args[2] != "--tables" || args[4] != "--json") return "";
  return TrimWhiteSpace(args[3]);
}

}  // namespace quellmarch
