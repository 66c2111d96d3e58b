// The word shapes of the three Agent Query commands. The guard recognises
// them on the words left once it has taken the agent-only options out, and
// the rule table matches them in their place among the other commands.
#pragma once

#include "base/args.h"

namespace quellmarch {

/// `schema catalog --json`.
bool isSchemaCatalogCommand(const Args& args);
/// `schema describe --json`, `schema describe --tables --json` or
/// `schema describe --tables <list> --json`.
bool isSchemaDescribeCommand(const Args& args);
/// `query sql`, any words, then --json or --no-sensitive-output last.
bool isQuerySqlInvocation(const Args& args);

}  // namespace quellmarch
