/*
 * Checks the command rule table that commandRules() returns against shapes of command words.
 * matchedRule walks the table in order and takes the first rule whose matches() accepts the words,
 * so 0 means none did. The tests hold the numbers to 1, 2, 3 in table order and require that each
 * listed shape reaches its rule. They also require that every rule is reached by some shape, that
 * the listed shapes reach none, and that value words looking like flags stay in their places.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cli/command_rules.h"

namespace quellmarch {
namespace {

/// The number of the first rule whose shape the words have; 0 for none.
int matchedRule(const Args& words) {
  // First match wins, so where shapes overlap, table order decides the rule.
  for (const CommandRule& rule : commandRules()) {
    if (rule.matches(words)) return rule.number;
  }
  // 0 is never a rule number, since numbering starts at 1 as RulesAreNumberedInOrder checks.
  return 0;
}

// A new rule goes at the end with the next number, so the numbers run 1, 2,
// 3, ... as far as the table goes, whatever its size.
TEST(RuleTable, RulesAreNumberedInOrder) {
  const std::vector<CommandRule>& rules = commandRules();
  ASSERT_FALSE(rules.empty());
  // Rule at index i must carry number i+1, so the table has no gaps or repeats.
  for (std::size_t i = 0; i < rules.size(); ++i) EXPECT_EQ(rules[i].number, static_cast<int>(i + 1));
}

TEST(RuleTable, EveryShapeReachesItsRule) {
  // Each case pairs the words with the rule they must reach. Several shapes may reach one rule,
  // such as optional flags or an empty value.
  const struct {
    Args words;
    int rule;
  } cases[] = {
      {{"help"}, 1},
      {{"--help"}, 1},
      {{"auth", "--help"}, 2},
      {{"version"}, 3},
      {{"--version"}, 3},
      {{"version", "--json"}, 4},
      {{"update"}, 5},
      {{"update", "--json"}, 6},
      {{"agent", "guide", "--json"}, 7},
      {{"doctor"}, 8},
      {{"doctor", "--json"}, 9},
      {{"config", "show", "--json"}, 10},
      {{"config", "use", "local"}, 11},
      {{"config", "use", "--json"}, 11},
      {{"config", "set-url", "local", "http://x"}, 12},
      {{"login"}, 13},
      {{"login", "--json"}, 14},
      {{"logout"}, 15},
      {{"logout", "--json"}, 15},
      {{"auth", "status", "--json"}, 16},
      {{"me", "--json"}, 17},
      {{"org", "current", "--json"}, 18},
      {{"schema", "catalog", "--json"}, 19},
      {{"schema", "describe", "--json"}, 20},
      {{"schema", "describe", "--tables", "--json"}, 20},
      {{"schema", "describe", "--tables", "a,b", "--json"}, 20},
      {{"org", "members", "--json"}, 21},
      {{"org", "members", "--limit", "5", "--json"}, 21},
      {{"org", "subtree-members", "--json"}, 22},
      {{"org", "subtree-members", "--limit", "", "--json"}, 22},
      {{"members", "list", "--json"}, 23},
      {{"members", "list", "--limit", "x", "--json"}, 23},
      {{"members", "search", "kim", "--json"}, 24},
      {{"members", "search", "kim", "--limit", "2", "--json"}, 24},
      {{"leads", "list", "--json"}, 25},
      {{"leads", "list", "--limit", "3", "--json"}, 25},
      {{"leads", "search", "--json"}, 26},
      {{"leads", "search", "--query", "q", "--json"}, 26},
      {{"leads", "search", "--query", "q", "--limit", "1", "--json"}, 26},
      {{"opportunities", "list", "--json"}, 27},
      {{"opportunities", "list", "--owner", "--weird", "--json"}, 27},
      {{"opportunities", "list", "--limit", "1", "--owner", "a", "--limit", "2", "--json"}, 27},
      {{"opportunities", "owner", "resolve", "--json"}, 28},
      {{"opportunities", "owner", "resolve", "--query", "q", "--json"}, 28},
      {{"opportunities", "owner", "resolve", "--limit", "1", "--json"}, 28},
      {{"opportunities", "owner", "resolve", "--query", "q", "--limit", "1", "--json"}, 28},
      {{"opportunities", "search", "--json"}, 29},
      {{"opportunities", "search", "--query", "q", "--limit", "1", "--json"}, 29},
      {{"opportunities", "summary", "--org", "o", "--month", "m", "--stage", "s", "--json"}, 30},
      {{"revenue", "summary", "--org", "o", "--month", "m", "--json"}, 31},
      {{"contracts", "renewals", "--json"}, 32},
      {{"contracts", "renewals", "--days", "30", "--json"}, 32},
      {{"customers", "search", "acme", "--json"}, 33},
      {{"customers", "search", "acme", "--limit", "1", "--json"}, 33},
      {{"contacts", "search", "lee", "--json"}, 34},
      {{"contacts", "search", "lee", "--limit", "1", "--json"}, 34},
      {{"partners", "list", "--json"}, 35},
      {{"partners", "list", "--limit", "1", "--json"}, 35},
      {{"partners", "search", "p", "--json"}, 36},
      {{"partners", "search", "p", "--limit", "1", "--json"}, 36},
      {{"settings", "alerts", "--json"}, 37},
      {{"activity", "today", "--json"}, 38},
      {{"performance", "mine", "--period", "2024-01", "--json"}, 39},
      {{"performance", "team", "--period", "q", "--json"}, 40},
      {{"performance", "company", "--period", "q", "--json"}, 41},
      {{"ask", "", "--json"}, 42},
      {{"ask", "--pdf", "--json"}, 42},
      {{"ask", "why?", "--pdf"}, 43},
      {{"todos", "list", "--json"}, 44},
      {{"todos", "list", "--scope", "team", "--status", "open", "--json"}, 44},
      {{"notifications", "unread", "--json"}, 45},
      {{"notifications", "unread", "--limit", "1", "--json"}, 45},
      {{"query", "sql", "--json"}, 46},
      {{"query", "sql", "--sql-text", "x", "--no-sensitive-output"}, 46},
      {{"query", "sql", "anything", "at", "all", "--json"}, 46},
  };
  // Collects every rule a case expects, so the check below can find rules that no case covers.
  std::set<int> reached;
  for (const auto& c : cases) {
    EXPECT_EQ(matchedRule(c.words), c.rule) << ::testing::PrintToString(c.words);
    reached.insert(c.rule);
  }
  // A rule no shape above reaches is a rule nobody tested (or one taken out).
  for (const CommandRule& rule : commandRules()) EXPECT_TRUE(reached.count(rule.number)) << "rule " << rule.number;
}

// Words that must reach no rule at all.
TEST(RuleTable, ShapesThatReachNoRule) {
  // Matching is exact and case-sensitive ("HELP", "--JSON"). Joined forms like "--limit=5" are not
  // split, required trailing flags such as --json cannot be left out, and flags must come in their
  // shape's order, so summary with --month before --org fails.
  const Args cases[] = {
      {},
      {"HELP"},
      {"help", "me"},
      {"-h"},
      {"help", "--json"},
      {"me", "--help"},
      {"agent", "guide"},
      {"config", "show"},
      {"auth", "status"},
      {"config", "set-url", "v"},
      {"opportunities", "summary", "--json"},
      {"revenue", "summary", "--json"},
      {"performance", "mine", "--json"},
      {"opportunities", "summary", "--month", "m", "--org", "o", "--stage", "s", "--json"},
      {"me", "--json", "--no-sensitive-output"},
      {"schema", "describe", "--json", "--tables", "v"},
      {"opportunities", "list", "--owner", "--json"},
      {"opportunities", "list", "--query", "x", "--json"},
      {"todos", "list", "--owner", "x", "--json"},
      {"members", "list", "--limit=5", "--json"},
      {"version", "--JSON"},
      {"query", "sql"},
      {"query", "sql", "--sql-text-stdin"},
      {"leads", "list"},
  };
  // matchedRule returns 0 only when no rule matched.
  for (const Args& words : cases) EXPECT_EQ(matchedRule(words), 0) << ::testing::PrintToString(words);
}

// A value word is whatever stands in its place, even when it looks like a
// flag or the last word: only the fixed words of a shape are compared, and a
// flag counts only where its shape puts it.
TEST(RuleTable, ValueWordsThatLookLikeFlagsKeepTheirPlace) {
  // Cases where a flag-like word sits in a value's place.
  const struct {
    Args words;
    int rule;
  } cases[] = {
      {{"members", "search", "--limit", "--json"}, 24},
      {{"members", "search", "--limit", "--limit", "5", "--json"}, 24},
      {{"members", "search", "x", "--limit", "--json"}, 0},
      {{"leads", "search", "--query", "--limit", "--json"}, 26},
      {{"leads", "search", "--query", "--json", "--limit", "--json", "--json"}, 26},
      {{"leads", "search", "--limit", "1", "--json"}, 0},
      {{"leads", "search", "--query", "q", "--limit", "--json"}, 0},
      {{"opportunities", "owner", "resolve", "--query", "--limit", "--json"}, 28},
      {{"opportunities", "owner", "resolve", "--limit", "--query", "--json"}, 28},
      {{"opportunities", "owner", "resolve", "--limit", "1", "--query", "q", "--json"}, 0},
      {{"opportunities", "owner", "resolve", "--query", "q", "--query", "q", "--json"}, 0},
      {{"opportunities", "summary", "--org", "--month", "--month", "2024-01", "--stage", "won", "--json"}, 30},
      {{"opportunities", "summary", "--org", "o", "--month", "m", "--json"}, 0},
      {{"revenue", "summary", "--org", "--stage", "--month", "m", "--json"}, 31},
      {{"revenue", "summary", "--org", "o", "--month", "m", "--stage", "s", "--json"}, 0},
      {{"contracts", "renewals", "--days", "--days", "--json"}, 32},
      {{"contracts", "renewals", "--limit", "5", "--json"}, 0},
      {{"performance", "mine", "--period", "--period", "--json"}, 39},
      {{"performance", "mine", "--period", "--json"}, 0},
      {{"ask", "--json", "--pdf"}, 43},
      {{"ask", "q", "--json", "--pdf"}, 0},
      {{"org", "current", "--json", "--json"}, 0},
      {{"org", "members", "--limit", "--json", "--json"}, 21},
      {{"todos", "list", "--status", "--scope", "--json"}, 44},
      {{"todos", "list", "--status", "open", "--status"}, 0},
  };
  // Worked example: in members search --limit --json, "--limit" is the free search word, so rule
  // 24 matches. With "x" as the free word, --limit takes "--json" as its value and no trailing
  // --json is left, so the result is 0. Likewise leads search --limit 1 --json fails, since
  // --limit only follows --query there.
  for (const auto& c : cases) {
    EXPECT_EQ(matchedRule(c.words), c.rule) << ::testing::PrintToString(c.words);
  }
}

}  // namespace
}  // namespace quellmarch
