/*
 * Scans the words once, taking out the acknowledgement, any word with the deprecated mark and the
 * output file option with its path, and keeps the rest in order. The rest is matched against the
 * three commands. Option errors are checked only for a recognised command, and for a strict query
 * the SQL payload is read from those words.
 */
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
    {isQuerySqlInvocation, "quellmarch query sql"},
};

constexpr std::string_view kQuerySqlCommand = "quellmarch query sql";

}  // namespace

AgentQueryGuardResult parseAgentQueryOptions(const Args& args) {
  AgentQueryGuardResult result;
  AgentQueryOptions& options = result.options;

  bool outputFileSeen = false;
  bool outputFileValueMissing = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A word holding the mark anywhere in it is dropped and sets the deprecated error, but it does
    // not switch strict mode on.
    if (word.find(kDeprecatedAcknowledgementMark) != std::string::npos) {
      options.hasAcknowledgement = true;
      options.errorMessage = kDeprecatedAcknowledgement;
    } else if (word == kNoSensitiveOutputOption) {
      options.hasAcknowledgement = true;
      options.strict = true;
    } else if (word == kAgentOutputFileOption) {
      outputFileSeen = true;
      if (i + 1 == args.size()) {
        outputFileValueMissing = true;
      } else {
        // The next word is the path whatever it looks like; it is never read
        // as an option itself.
        options.agentOutputFile = trimWhiteSpace(args[++i]);
      }
    } else {
      options.normalizedArgs.push_back(word);
    }
  }

  // The first match wins, in table order. The text stored here is compared with kQuerySqlCommand
  // below, so the two must stay equal.
  for (const RecognisedCommand& candidate : kAgentQueryCommands) {
    if (candidate.matches(options.normalizedArgs)) {
      options.command = candidate.command;
      break;
    }
  }
  if (options.command.empty()) return result;
  result.recognised = true;

  // Each later check overwrites errorMessage, so the last failure found is the one reported. With
  // `query sql --json --no-sensitive-output --agent-output-file`, the path-required message is
  // replaced by the invalid-option error, because the payload check needs four words.
  if (outputFileSeen && !options.strict) options.errorMessage = kInvalidStrictOption;
  if (options.strict) {
    if (outputFileValueMissing || (outputFileSeen && options.agentOutputFile.empty())) {
      options.errorMessage = kOutputFilePathRequired;
    }
    if (options.command == kQuerySqlCommand) {
      SqlPayload payload = strictQuerySqlB64FromArgs(options.normalizedArgs);
      if (payload.error.failed()) options.errorMessage = payload.error.text();
      options.sqlB64 = std::move(payload.value);
    }
  }
  return result;
}

std::string schemaDescribeTablesFromArgs(const Args& args) {
  // Only the word count and the third and fifth words are checked; the first two words are not.
  if (args.size() != 5 || args[2] != "--tables" || args[4] != "--json") return "";
  return trimWhiteSpace(args[3]);
}

}  // namespace quellmarch
