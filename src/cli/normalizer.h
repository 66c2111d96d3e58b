// Rewrites flexible argument orders into the canonical word lists the rule
// table matches: callers (agents above all) do not always put --json last.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/args.h"

namespace quellmarch {

/// The normaliser's failure record; an empty message means success.
struct flexibleJSONError {
  std::string Command;
  std::string Message;
};

/// One row of the flexible command table.
struct flexibleCommandDef {
  std::string_view command;  ///< the row's meta command
  std::vector<std::string_view> prefix;
  bool positional;  ///< takes one required free word besides the flags
  std::vector<std::string_view> flagOrder;
  std::string_view usage;
};

struct NormalizedArgs {
  Args args;
  flexibleJSONError error;
};

NormalizedArgs normalizeFlexibleJSONArgs(const Args& args);
const flexibleCommandDef* flexibleCommandDefinition(const Args& args);
bool hasPrefixArgs(const Args& args, const std::vector<std::string_view>& prefix);
NormalizedArgs normalizeFlexibleReadOnlyArgs(const Args& args, const flexibleCommandDef& def);
bool isKnownFlexibleFlag(const flexibleCommandDef& def, std::string_view word);
Args normalizeFlexibleQuerySQLArgs(const Args& args);
bool isQuerySQLSourceFlag(std::string_view word);
std::string flexibleCommandMeta(const Args& args);

/// The meta command naming an arbitrary word list: "quellmarch" and the words,
/// without any --json, the word after --sql-b64 / --sql-text shown as <redacted>.
std::string commandMeta(const Args& args);

}  // namespace quellmarch
