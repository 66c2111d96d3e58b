// Rewrites flexible argument orders into the canonical word lists the rule
// table matches: callers (agents above all) do not always put --json last.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/args.h"
#include "commands/command_definition.h"

namespace quellmarch {

/// The normaliser's failure record; an empty message means success.
struct FlexibleJSONError {
  std::string command;
  std::string message;
};

struct NormalizedArgs {
  Args args;
  FlexibleJSONError error;
};

NormalizedArgs normalizeFlexibleJSONArgs(const Args& args);
/// The business command with a usage line whose words start `args`; no two
/// such commands start alike, so at most one fits.
const CommandDefinition* flexibleCommandDefinition(const Args& args);
bool hasPrefixArgs(const Args& args, const std::vector<std::string_view>& prefix);
/// Rebuilds a command's words: its command words, its free word, each of its
/// flags that was given (the last value typed), in the definition's order,
/// then --json.
NormalizedArgs normalizeFlexibleReadOnlyArgs(const Args& args, const CommandDefinition& def);
Args normalizeFlexibleQuerySQLArgs(const Args& args);
bool isQuerySQLSourceFlag(std::string_view word);
std::string flexibleCommandMeta(const Args& args);

/// The meta command naming an arbitrary word list: "quellmarch" and the words,
/// without any --json, the word after --sql-b64 / --sql-text shown as <redacted>.
std::string commandMeta(const Args& args);

}  // namespace quellmarch
