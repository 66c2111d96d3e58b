/*
 * Recognises command word lists by their shape. Most predicates accept one of a few fixed shapes
 * through MatchesAnyShape, and a shape stands for each allowed combination of optional flags, so
 * those flags must appear in the listed order, with --json last. The two commands with many
 * optional filters use MatchesFlagPairs instead, where flags may come in any order. query sql
 * checks only its first two words and its last word. No predicate reads the content of a free
 * value.
 */
#include "cli/command_predicates.h"

#include <algorithm>

namespace quellmarch {
namespace {

// Stops at the first shape that fits. Because each shape fixes the word count, listing one shape
// per allowed flag combination is how optional flags are expressed.
bool MatchesAnyShape(const Args& args, std::initializer_list<Shape> shapes) {
  return std::any_of(shapes.begin(), shapes.end(), [&](Shape shape) { return matchesShape(args, shape); });
}

/// Two command words, then flag/value pairs of `flags` in any order (none is
/// fine, repeats too), then a final --json.
bool MatchesFlagPairs(const Args& args, std::string_view first, std::string_view second,
                      std::initializer_list<std::string_view> flags) {
  if (args.size() < 3 || args.size() % 2 == 0) return false;
  if (args[0] != first || args[1] != second || args.back() != "--json") return false;
  // Only the flag slots at indexes 2, 4, and so on up to size-3 are checked against the allowed
  // list. Value slots are never inspected, and a flag may repeat.
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    if (std::find(flags.begin(), flags.end(), args[i]) == flags.end()) return false;
  }
  return true;
}

// A short alias so the free-word slots in the shape tables below stay readable.
constexpr std::string_view V = kAnyWord;

}  // namespace

// The counts must be equal first, which also keeps args[i] in range. After that, each non-free
// shape word must equal the word at its position.
bool matchesShape(const Args& args, Shape shape) {
  if (args.size() != shape.size()) return false;
  std::size_t i = 0;
  for (std::string_view word : shape) {
    if (word != kAnyWord && args[i] != word) return false;
    ++i;
  }
  return true;
}

// Runs the same test as matchesShape. A shape without free words makes it an exact comparison.
bool matches(const Args& args, Shape words) { return matchesShape(args, words); }

bool isSchemaCatalogCommand(const Args& a) { return matchesShape(a, {"schema", "catalog", "--json"}); }

// --tables may appear with or without a following value, but only directly before --json.
bool isSchemaDescribeCommand(const Args& a) {
  return MatchesAnyShape(a, {{"schema", "describe", "--json"},
                             {"schema", "describe", "--tables", "--json"},
                             {"schema", "describe", "--tables", V, "--json"}});
}

bool isOrgMembersCommand(const Args& a) {
  return MatchesAnyShape(a, {{"org", "members", "--json"}, {"org", "members", "--limit", V, "--json"}});
}

bool isOrgSubtreeMembersCommand(const Args& a) {
  return MatchesAnyShape(
      a, {{"org", "subtree-members", "--json"}, {"org", "subtree-members", "--limit", V, "--json"}});
}

bool isMembersListCommand(const Args& a) {
  return MatchesAnyShape(a, {{"members", "list", "--json"}, {"members", "list", "--limit", V, "--json"}});
}

bool isMembersSearchCommand(const Args& a) {
  // The free query word sits right after the command words. --limit with its value is optional and
  // is accepted only between the query and --json.
  return MatchesAnyShape(a, {{"members", "search", V, "--json"}, {"members", "search", V, "--limit", V, "--json"}});
}

bool isLeadsListCommand(const Args& a) {
  return MatchesAnyShape(a, {{"leads", "list", "--json"}, {"leads", "list", "--limit", V, "--json"}});
}

// Here the query sits behind --query, and --limit is accepted only after it. For example, "leads
// search --limit 5 --json" matches none of the three shapes.
bool isLeadsSearchCommand(const Args& a) {
  return MatchesAnyShape(a, {{"leads", "search", "--json"},
                             {"leads", "search", "--query", V, "--json"},
                             {"leads", "search", "--query", V, "--limit", V, "--json"}});
}

bool isOpportunitiesListCommand(const Args& a) {
  return MatchesFlagPairs(a, "opportunities", "list", {"--owner", "--month", "--date-basis", "--stage", "--limit"});
}

bool isOpportunitiesOwnerResolveCommand(const Args& a) {
  // All four combinations of --query and --limit are listed, with --query first when both appear.
  return MatchesAnyShape(a, {{"opportunities", "owner", "resolve", "--json"},
                             {"opportunities", "owner", "resolve", "--query", V, "--json"},
                             {"opportunities", "owner", "resolve", "--limit", V, "--json"},
                             {"opportunities", "owner", "resolve", "--query", V, "--limit", V, "--json"}});
}

bool isOpportunitiesSearchCommand(const Args& a) {
  return MatchesAnyShape(a, {{"opportunities", "search", "--json"},
                             {"opportunities", "search", "--query", V, "--json"},
                             {"opportunities", "search", "--query", V, "--limit", V, "--json"}});
}

// Every flag is required and in this exact order, so the command has exactly 10 words.
bool isOpportunitiesSummaryCommand(const Args& a) {
  return matchesShape(a, {"opportunities", "summary", "--org", V, "--month", V, "--stage", V, "--json"});
}

bool isRevenueSummaryCommand(const Args& a) {
  return matchesShape(a, {"revenue", "summary", "--org", V, "--month", V, "--json"});
}

bool isContractsRenewalsCommand(const Args& a) {
  return MatchesAnyShape(a, {{"contracts", "renewals", "--json"}, {"contracts", "renewals", "--days", V, "--json"}});
}

bool isCustomersSearchCommand(const Args& a) {
  return MatchesAnyShape(a,
                         {{"customers", "search", V, "--json"}, {"customers", "search", V, "--limit", V, "--json"}});
}

bool isContactsSearchCommand(const Args& a) {
  return MatchesAnyShape(a, {{"contacts", "search", V, "--json"}, {"contacts", "search", V, "--limit", V, "--json"}});
}

bool isPartnersListCommand(const Args& a) {
  return MatchesAnyShape(a, {{"partners", "list", "--json"}, {"partners", "list", "--limit", V, "--json"}});
}

bool isPartnersSearchCommand(const Args& a) {
  return MatchesAnyShape(a, {{"partners", "search", V, "--json"}, {"partners", "search", V, "--limit", V, "--json"}});
}

// Each performance command needs --period with a value; there is no form without it.
bool isPerformanceMineCommand(const Args& a) { return matchesShape(a, {"performance", "mine", "--period", V, "--json"}); }
bool isPerformanceTeamCommand(const Args& a) { return matchesShape(a, {"performance", "team", "--period", V, "--json"}); }
bool isPerformanceCompanyCommand(const Args& a) {
  return matchesShape(a, {"performance", "company", "--period", V, "--json"});
}

// The question is one free word, so a question of several words must arrive as a single argument.
bool isAskJSONCommand(const Args& a) { return matchesShape(a, {"ask", V, "--json"}); }
bool isAskPDFCommand(const Args& a) { return matchesShape(a, {"ask", V, "--pdf"}); }

bool isTodosListCommand(const Args& a) {
  return MatchesFlagPairs(a, "todos", "list",
                          {"--scope", "--due-from", "--due-to", "--opportunity-linked", "--status", "--limit"});
}

bool isNotificationsUnreadCommand(const Args& a) {
  return MatchesAnyShape(
      a, {{"notifications", "unread", "--json"}, {"notifications", "unread", "--limit", V, "--json"}});
}

// Only the first two words and the last are checked, so any words in between pass. The trailing
// word may be --json or --no-sensitive-output.
bool isQuerySQLInvocation(const Args& a) {
  return a.size() >= 3 && a[0] == "query" && a[1] == "sql" &&
         (a.back() == "--json" || a.back() == "--no-sensitive-output");
}

}  // namespace quellmarch
