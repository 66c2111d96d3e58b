// Rewrites flexible argument orders into the canonical word lists the rule
// table matches: callers (agents above all) do not always put --json last.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/args.h"
#include "commands/command_definition.h"

namespace quellmarch {

/// The normalizer's failure record; an empty message means success.
struct FlexibleJsonError {
  std::string command;
  std::string message;
};

struct NormalizedArgs {
  Args args;
  FlexibleJsonError error;
};

NormalizedArgs normalizeFlexibleJsonArgs(const Args& args);

/// The meta command naming an arbitrary word list: "quellmarch" and the words,
/// without any --json, the word after --sql-b64 / --sql-text shown as <redacted>.
std::string commandMeta(const Args& args);

}  // namespace quellmarch
