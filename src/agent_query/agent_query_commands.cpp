/*
 * Matches word lists against fixed schema command shapes, but recognises a query command only by
 * its first two words and its last word.
 */
#include "agent_query/agent_query_commands.h"

#include "base/word_shape.h"

namespace quellmarch {

bool isSchemaCatalogCommand(const Args& a) { return matchesShape(a, {"schema", "catalog", "--json"}); }

bool isSchemaDescribeCommand(const Args& a) {
  return matchesShape(a, {"schema", "describe", "--json"}) ||
         matchesShape(a, {"schema", "describe", "--tables", "--json"}) ||
         matchesShape(a, {"schema", "describe", "--tables", kAnyWord, "--json"});
}

// Needs only three words, so `query sql --json` with no payload words still matches.
bool isQuerySqlInvocation(const Args& a) {
  return a.size() >= 3 && a[0] == "query" && a[1] == "sql" &&
         (a.back() == "--json" || a.back() == "--no-sensitive-output");
}

}  // namespace quellmarch
