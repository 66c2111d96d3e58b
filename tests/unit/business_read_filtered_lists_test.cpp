// The two lists whose filters come as flag/value pairs in any order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/business_fixture.h"

namespace quellmarch::test {
namespace {

using FilteredLists = BusinessFixture;

// Filter pairs may come in any order, with --json among them, and the query is the same. Keys are
// sorted, and dashed flags become underscored keys, such as --date-basis to date_basis. A blank
// filter is left out, and a repeated flag keeps its last value. Values are not checked: month
// 2024-13, date 2025-02-30 and linked maybe are sent as typed. The limit follows the usual rules:
// 101 becomes 100, +9 becomes 9, and " 7" becomes 20.
TEST_F(FilteredLists, FiltersAndLimitBecomeTheQuery) {
  const std::vector<RequestCase> cases = {
      {{"opportunities", "list", "--json"}, "/api/cli/opportunities?limit=20"},
      // The typed order does not change the request.
      {{"opportunities", "list", "--stage", "won", "--owner", "Kim", "--json"},
       "/api/cli/opportunities?limit=20&owner=Kim&stage=won"},
      {{"opportunities", "list", "--json", "--owner", "Kim", "--stage", "won"},
       "/api/cli/opportunities?limit=20&owner=Kim&stage=won"},
      {{"opportunities", "list", "--owner", "Kim", "--month", "2024-13", "--date-basis", "created_at", "--stage",
        "won", "--limit", "5", "--json"},
       "/api/cli/opportunities?date_basis=created_at&limit=5&month=2024-13&owner=Kim&stage=won"},
      // A blank filter is not sent at all; a filled one loses only its ends.
      {{"opportunities", "list", "--owner", " \t\xc2\xa0", "--month", "2024-05", "--json"},
       "/api/cli/opportunities?limit=20&month=2024-05"},
      {{"opportunities", "list", "--owner", "  Kim \t Lee\xe3\x80\x80", "--json"},
       "/api/cli/opportunities?limit=20&owner=Kim+%09+Lee"},
      {{"opportunities", "list", "--owner", "\xe2\x80\x8b", "--json"},
       "/api/cli/opportunities?limit=20&owner=%E2%80%8B"},
      // The value typed last wins for a flag typed twice.
      {{"opportunities", "list", "--owner", "Kim", "--owner", "Lee", "--json"},
       "/api/cli/opportunities?limit=20&owner=Lee"},
      // A value that looks like a flag of no list is still a value.
      {{"opportunities", "list", "--owner", "--someone", "--json"},
       "/api/cli/opportunities?limit=20&owner=--someone"},
      {{"opportunities", "list", "--limit", "101", "--json"}, "/api/cli/opportunities?limit=100"},
      {{"todos", "list", "--json"}, "/api/cli/todos?limit=20"},
      {{"todos", "list", "--limit", "0", "--json"}, "/api/cli/todos?limit=20"},
      {{"todos", "list", "--limit", "abc", "--json"}, "/api/cli/todos?limit=20"},
      {{"todos", "list", "--limit", "500", "--json"}, "/api/cli/todos?limit=100"},
      {{"todos", "list", "--limit", "7", "--json"}, "/api/cli/todos?limit=7"},
      {{"todos", "list", "--limit", " 7", "--json"}, "/api/cli/todos?limit=20"},
      {{"todos", "list", "--opportunity-linked", "maybe", "--json"},
       "/api/cli/todos?limit=20&opportunity_linked=maybe"},
      {{"todos", "list", "--status", "open", "--scope", "team", "--json"},
       "/api/cli/todos?limit=20&scope=team&status=open"},
      {{"todos", "list", "--status", "open", "--json", "--scope", "everyone", "--due-to", "2025-02-30", "--due-from",
        "31/12/2024", "--opportunity-linked", "true", "--limit", "+9"},
       "/api/cli/todos?due_from=31%2F12%2F2024&due_to=2025-02-30&limit=9&opportunity_linked=true&scope=everyone&"
       "status=open"},
  };
  // A bare ok answer is enough for each case to send its request.
  expectEachRequest(cases, R"({"ok":true})");
}

// A network failure on either list gives NETWORK_UNREACHABLE under the list's plain command name.
// The filters typed are not part of that name.
TEST_F(FilteredLists, FailuresCarryTheListsCommand) {
  struct Case {
    Args words;
    std::string command;
  };
  const std::vector<Case> cases = {
      {{"opportunities", "list", "--owner", "Kim", "--json"}, "quellmarch opportunities list"},
      {{"todos", "list", "--status", "open", "--json"}, "quellmarch todos list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The transport failure is set before each run, so each list's request meets a refused
    // connection.
    http_->fail("connection refused");
    const Outcome o = run(c.words, signedIn());
    EXPECT_EQ(o.out, failureLine(c.command, "NETWORK_UNREACHABLE", "Quellmarch API is not reachable."));
    EXPECT_EQ(o.status, 1);
  }
}

TEST_F(FilteredLists, FlagsAreOnlyPairsBeforeTheFinalJson) {
  const EnvMap env = {{"QUELLMARCH_ENV", "local"}, {"QUELLMARCH_API_URL", "http://api.test"}};
  store_.token = "qm_stored_token";
  struct Case {
    Args words;
    std::string line;
  };
  const std::string todosUsage =
      "Invalid command options. Usage: quellmarch todos list [--scope <scope>] [--due-from YYYY-MM-DD] [--due-to "
      "YYYY-MM-DD] [--opportunity-linked true|false] [--status <status>] [--limit <n>] --json";
  const std::vector<Case> cases = {
      {{"todos", "list", "--limit", "--json"}, badRequestLine("quellmarch todos list", todosUsage)},
      {{"todos", "list", "--due-from", "--due-to", "2024-01-31", "--json"},
       badRequestLine("quellmarch todos list", todosUsage)},
      {{"todos", "list", "--owner", "Kim", "--json"}, badRequestLine("quellmarch todos list", todosUsage)},
      {{"opportunities", "list", "--owner", "Kim"},
       failureLine("quellmarch opportunities list --owner Kim", "NOT_FOUND", "Unknown command.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words));
    const Outcome o = run(c.words, env);
    EXPECT_EQ(o.out, c.line);
    EXPECT_EQ(o.status, 1);
  }
  // Both kinds of refusal happen before the store or the network is used.
  EXPECT_EQ(store_.loadCalls, 0);
  EXPECT_TRUE(http_->requests.empty());
}

}  // namespace
}  // namespace quellmarch::test
