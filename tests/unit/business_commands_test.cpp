// The read commands: which request each word list becomes, how limits and
// free text are read, and the refusals that happen before anything is loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/business_fixture.h"

namespace quellmarch::test {
namespace {

// A successful server answer. Its meta.command is srv, not the local command name.
constexpr const char* kServerAnswer = R"({"ok":true,"instructions":"Use it.","data":{"n":1},"meta":{"command":"srv"}})";
// Expected output for kServerAnswer. The fields stay in the server's order, meta gains truncated
// false, error null is added at the end, and the line ends with a newline.
constexpr const char* kWrittenAnswer =
    "{\"ok\":true,\"instructions\":\"Use it.\",\"data\":{\"n\":1},\"meta\":{\"command\":\"srv\",\"truncated\":false},"
    "\"error\":null}\n";

using BusinessCommands = BusinessFixture;

// Each word list must become one GET with its query keys in alphabetical order, for example limit
// before query and month before org before stage. Spaces are encoded as plus and other reserved
// bytes are percent-encoded, so big deal becomes big+deal and who/what? becomes who%2Fwhat%3F.
TEST_F(BusinessCommands, EachCommandSendsItsOneRequest) {
  // The three names vary independently: leads search and opportunities search build the plain
  // leads and opportunities requests, so the request name is not always the command's last words.
  struct Case {
    Args words;
    std::string url;          // what the server is asked for
    std::string command;      // names the command in local failures
    std::string requestName;  // names the request when it cannot be built
  };
  // Defaults shown here: limit 20 for most lists and 10 for owner resolve. Org members adds
  // scope=current and subtree-members adds scope=subtree. Revenue summary fixes
  // metric=realized_revenue and stage=closed_won on the opportunities summary path. The --pdf flag
  // adds format=pdf in place of --json.
  const std::vector<Case> cases = {
      {{"org", "members", "--json"}, "/api/cli/org/members?limit=20&scope=current", "quellmarch org members",
       "org members"},
      {{"org", "subtree-members", "--limit", "5", "--json"}, "/api/cli/org/members?limit=5&scope=subtree",
       "quellmarch org subtree-members", "org subtree-members"},
      {{"members", "list", "--limit", "7", "--json"}, "/api/cli/members?limit=7", "quellmarch members list",
       "members"},
      {{"members", "search", "Kim", "--limit", "5", "--json"}, "/api/cli/members/search?limit=5&query=Kim",
       "quellmarch members search", "members search"},
      {{"leads", "list", "--json"}, "/api/cli/leads?limit=20", "quellmarch leads list", "leads list"},
      {{"leads", "search", "--query", "acme", "--json"}, "/api/cli/leads?limit=20&query=acme",
       "quellmarch leads search", "leads"},
      {{"opportunities", "search", "--query", "big deal", "--limit", "30", "--json"},
       "/api/cli/opportunities?limit=30&query=big+deal", "quellmarch opportunities search", "opportunities"},
      {{"opportunities", "owner", "resolve", "--query", "Kim", "--json"},
       "/api/cli/opportunities/owners/resolve?limit=10&query=Kim", "quellmarch opportunities owner resolve",
       "opportunities owner resolve"},
      {{"opportunities", "summary", "--org", "Acme", "--month", "2024-13", "--stage", "won", "--json"},
       "/api/cli/opportunities/summary?month=2024-13&org=Acme&stage=won", "quellmarch opportunities summary",
       "opportunities summary"},
      {{"revenue", "summary", "--org", "Acme", "--month", "last", "--json"},
       "/api/cli/opportunities/summary?metric=realized_revenue&month=last&org=Acme&stage=closed_won",
       "quellmarch revenue summary", "revenue summary"},
      {{"contracts", "renewals", "--days", "30", "--json"}, "/api/cli/contracts/renewals?days=30",
       "quellmarch contracts renewals", "contract renewals"},
      {{"customers", "search", "Acme Corp", "--json"}, "/api/cli/customers?limit=20&query=Acme+Corp",
       "quellmarch customers search", "customers search"},
      {{"contacts", "search", "Lee", "--limit", "3", "--json"}, "/api/cli/contacts?limit=3&query=Lee",
       "quellmarch contacts search", "contacts search"},
      {{"partners", "list", "--json"}, "/api/cli/partners?limit=20", "quellmarch partners list", "partners list"},
      {{"partners", "search", "Nord", "--json"}, "/api/cli/partners?limit=20&query=Nord",
       "quellmarch partners search", "partners search"},
      {{"performance", "mine", "--period", "Q1", "--json"}, "/api/cli/performance?period=Q1&scope=mine",
       "quellmarch performance mine", "performance mine"},
      {{"performance", "team", "--period", "2024", "--json"}, "/api/cli/performance?period=2024&scope=team",
       "quellmarch performance team", "performance team"},
      {{"performance", "company", "--period", "Q3", "--json"}, "/api/cli/performance?period=Q3&scope=company",
       "quellmarch performance company", "performance company"},
      {{"ask", "who/what?", "--json"}, "/api/cli/ask?question=who%2Fwhat%3F", "quellmarch ask", "ask"},
      {{"ask", "top deals", "--pdf"}, "/api/cli/ask?format=pdf&question=top+deals", "quellmarch ask", "ask"},
      {{"notifications", "unread", "--limit", "2", "--json"}, "/api/cli/notifications/unread?limit=2",
       "quellmarch notifications unread", "notifications"},
      {{"org", "current", "--json"}, "/api/cli/org/current", "quellmarch org current", "org current"},
      {{"settings", "alerts", "--json"}, "/api/cli/settings/alerts", "quellmarch settings alerts",
       "settings alerts"},
      {{"activity", "today", "--json"}, "/api/cli/activity/today", "quellmarch activity today", "activity today"},
      {{"opportunities", "list", "--json"}, "/api/cli/opportunities?limit=20", "quellmarch opportunities list",
       "opportunities list"},
      {{"todos", "list", "--json"}, "/api/cli/todos?limit=20", "quellmarch todos list", "todos list"},
      // --json typed first is moved last before the rule is matched.
      {{"members", "search", "--json", "Kim"}, "/api/cli/members/search?limit=20&query=Kim",
       "quellmarch members search", "members search"},
  };
  // The loop uses the same words twice: once against a working server, once against a base URL
  // that cannot build a request.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " / " + c.url);
    // The server returns kServerAnswer, and the command must write it back in the expected shape
    // with exit status 0.
    const Outcome answered = runAnswered(c.words, kServerAnswer);
    // Exactly one request per case. The list is cleared before the failing run, and that run sends
    // nothing, so each case starts with an empty list.
    ASSERT_EQ(http_->requests.size(), 1u);
    EXPECT_EQ(http_->requests[0].method, "GET");
    // Only the path and query vary by case. The host comes from the fixture's API URL.
    EXPECT_EQ(http_->requests[0].url, "http://api.test" + c.url);
    EXPECT_EQ(answered.out, kWrittenAnswer);
    EXPECT_EQ(answered.status, 0);

    // A server URL that cannot make a request shows the names handed over.
    http_->requests.clear();
    // A space in the host makes the base URL unusable. Building the request fails before the
    // network is touched, and the output is a SERVER_ERROR line naming the local command and the
    // request name.
    const Outcome failed = run(c.words, signedIn("http://bad host"));
    EXPECT_TRUE(http_->requests.empty());
    // The failure line uses the local command name, not the server's srv, because no server answer
    // exists here.
    EXPECT_EQ(failed.out, failureLine(c.command, "SERVER_ERROR", "Failed to build CLI " + c.requestName + " request."));
    EXPECT_EQ(failed.status, 1);
  }
  // Across every case, sent or refused, the token store's Load is never called.
  EXPECT_EQ(store_.loadCalls, 0);
}

// An ok:false answer is passed on as the server gave it. The failure line takes its command from
// meta.command (srv) and its code and message from the server, and the status becomes 1 even
// though the HTTP status was 200.
TEST_F(BusinessCommands, ServerFailureIsWrittenAsSentAndEndsWithOne) {
  http_->answer(200, R"({"ok":false,"error":{"code":"FORBIDDEN","message":"No."},"meta":{"command":"srv"}})");
  const Outcome o = run({"leads", "list", "--json"}, signedIn());
  EXPECT_EQ(o.out, failureLine("srv", "FORBIDDEN", "No."));
  EXPECT_EQ(o.status, 1);
}

// A limit is read as an optional plus sign followed by ASCII digits only, with leading zeros
// allowed, so +5 and 05 both give 5. A value above the cap, up to 9223372036854775807, is cut to
// 100. Anything that overflows a signed 64-bit integer, is zero or negative, or has spaces, a dot,
// an exponent, hex, separators or non-ASCII digits falls back to 20.
TEST_F(BusinessCommands, LimitWordsBecomeTheNumberSent) {
  // Twenty nines exceed 9223372036854775807, so the parse fails and the default 20 applies rather
  // than the cap 100.
  const std::string twentyNines(20, '9');
  // Owner resolve uses default 10 and cap 20, so 50 becomes 20 and 0 becomes 10. Contract renewals
  // reads --days with default 90 and cap 365, so 400 becomes 365 and 0 becomes 90. Notifications
  // accepts 99 as typed.
  const std::vector<RequestCase> cases = {
      {{"members", "list", "--limit", "+5", "--json"}, "/api/cli/members?limit=5"},
      {{"members", "list", "--limit", "05", "--json"}, "/api/cli/members?limit=5"},
      {{"members", "list", "--limit", "100", "--json"}, "/api/cli/members?limit=100"},
      {{"members", "list", "--limit", "101", "--json"}, "/api/cli/members?limit=100"},
      {{"members", "list", "--limit", "9223372036854775807", "--json"}, "/api/cli/members?limit=100"},
      // Nothing usable falls back to the default, never to the maximum.
      {{"members", "list", "--limit", twentyNines, "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "9223372036854775808", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", " 5", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "5 ", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "5.0", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "1e2", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "0", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "-3", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "-9223372036854775808", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "+", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "+-5", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "0x10", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "1_000", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "1,000", "--json"}, "/api/cli/members?limit=20"},
      {{"members", "list", "--limit", "\xd9\xa5", "--json"}, "/api/cli/members?limit=20"},  // Arabic-Indic five
      // Each reader has its own default and maximum.
      {{"opportunities", "owner", "resolve", "--query", "Kim", "--limit", "15", "--json"},
       "/api/cli/opportunities/owners/resolve?limit=15&query=Kim"},
      {{"opportunities", "owner", "resolve", "--query", "Kim", "--limit", "50", "--json"},
       "/api/cli/opportunities/owners/resolve?limit=20&query=Kim"},
      {{"opportunities", "owner", "resolve", "--query", "Kim", "--limit", "0", "--json"},
       "/api/cli/opportunities/owners/resolve?limit=10&query=Kim"},
      {{"contracts", "renewals", "--json"}, "/api/cli/contracts/renewals?days=90"},
      {{"contracts", "renewals", "--days", "400", "--json"}, "/api/cli/contracts/renewals?days=365"},
      {{"contracts", "renewals", "--days", "365", "--json"}, "/api/cli/contracts/renewals?days=365"},
      {{"contracts", "renewals", "--days", "0", "--json"}, "/api/cli/contracts/renewals?days=90"},
      {{"leads", "search", "--query", "acme", "--limit", "250", "--json"}, "/api/cli/leads?limit=100&query=acme"},
      {{"customers", "search", "Acme", "--limit", "-1", "--json"}, "/api/cli/customers?limit=20&query=Acme"},
      {{"notifications", "unread", "--limit", "99", "--json"}, "/api/cli/notifications/unread?limit=99"},
  };
  expectEachRequest(cases, kServerAnswer);
}

// Positional search words and the ask question are collapsed: the ends go and each inner run of
// white space becomes one space, so "  Kim   \tLee " becomes Kim+Lee. A --query value, the summary
// fields and the period are only trimmed, so "  acme  corp " becomes acme++corp. White space here
// includes U+00A0, U+3000, U+2028, tab and line breaks.
TEST_F(BusinessCommands, FreeTextIsCollapsedOrTrimmedAtUnicodeWhiteSpace) {
  const std::vector<RequestCase> cases = {
      // Collapsed: the ends go and every inner run becomes one blank.
      {{"members", "search", "  Kim   \tLee ", "--json"}, "/api/cli/members/search?limit=20&query=Kim+Lee"},
      {{"customers", "search", "\xc2\xa0" "Acme\nCorp\xe3\x80\x80", "--json"},  // no-break and ideographic space
       "/api/cli/customers?limit=20&query=Acme+Corp"},
      {{"ask", "\twhat\xe2\x80\xa8is  new?\r\n", "--json"}, "/api/cli/ask?question=what+is+new%3F"},
      // Zero-width space and the byte-order mark are not white space; nor
      // is a byte that is not UTF-8.
      {{"contacts", "search", "\xe2\x80\x8b", "--json"}, "/api/cli/contacts?limit=20&query=%E2%80%8B"},
      {{"partners", "search", " \xef\xbb\xbfNord\xe2\x80\x8bWest ", "--json"},
       "/api/cli/partners?limit=20&query=%EF%BB%BFNord%E2%80%8BWest"},
      {{"members", "search", " \xff Kim", "--json"}, "/api/cli/members/search?limit=20&query=%FF+Kim"},
      // Trimmed: only the ends go; inner white space is sent as typed.
      {{"leads", "search", "--query", "  acme  corp ", "--json"}, "/api/cli/leads?limit=20&query=acme++corp"},
      {{"opportunities", "search", "--query", "\xe3\x80\x80" "big\tdeal\xc2\xa0", "--json"},
       "/api/cli/opportunities?limit=20&query=big%09deal"},
      {{"opportunities", "owner", "resolve", "--query", " Kim \xc2\xa0 Lee\t", "--json"},
       "/api/cli/opportunities/owners/resolve?limit=10&query=Kim+%C2%A0+Lee"},
      {{"opportunities", "summary", "--org", " Acme ", "--month", "\t2024-05", "--stage", "closed won ", "--json"},
       "/api/cli/opportunities/summary?month=2024-05&org=Acme&stage=closed+won"},
      {{"revenue", "summary", "--org", "\xe2\x80\x8b", "--month", "13", "--json"},
       "/api/cli/opportunities/summary?metric=realized_revenue&month=13&org=%E2%80%8B&stage=closed_won"},
      {{"performance", "team", "--period", " Q3  2024 ", "--json"},
       "/api/cli/performance?period=Q3++2024&scope=team"},
  };
  // A value that stays non-blank after trimming, such as a lone zero-width space, is sent, and its
  // UTF-8 bytes are percent-encoded one by one, as %E2%80%8B.
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.url);
    runAnswered(c.words, kServerAnswer);
    // Only the request is compared here; the written answer was already checked in the first test.
    expectOneRequestTo(c.url);
  }
}

// A value is the word at the place its shape gives it, never the word after
// a flag searched for: a value that looks like a flag is sent as typed.
TEST_F(BusinessCommands, ValuesAreReadAtTheirPlaceWhateverTheyLookLike) {
  // Worked cases. In opportunities summary --org --month --month 2024-01, the first --month is the
  // org and the second is the month flag. In ask --json --pdf, the question is --json because
  // --pdf is the final word. In leads search --query --days, the query is --days.
  const std::vector<RequestCase> cases = {
      {{"opportunities", "summary", "--org", "--month", "--month", "2024-01", "--stage", "won", "--json"},
       "/api/cli/opportunities/summary?month=2024-01&org=--month&stage=won"},
      {{"revenue", "summary", "--org", "--stage", "--month", "2024-02", "--json"},
       "/api/cli/opportunities/summary?metric=realized_revenue&month=2024-02&org=--stage&stage=closed_won"},
      {{"performance", "company", "--period", "--period", "--json"},
       "/api/cli/performance?period=--period&scope=company"},
      {{"ask", "--json", "--pdf"}, "/api/cli/ask?format=pdf&question=--json"},
      {{"members", "search", "--query", "--json"}, "/api/cli/members/search?limit=20&query=--query"},
      {{"leads", "search", "--query", "--days", "--limit", "3", "--json"}, "/api/cli/leads?limit=3&query=--days"},
      {{"opportunities", "list", "--owner", "-x", "--json"}, "/api/cli/opportunities?limit=20&owner=-x"},
  };
  expectEachRequest(cases, kServerAnswer);
}

// Each case has the right shape, but a required value is blank after trimming. This includes
// values made only of Unicode white space such as U+3000 or U+2003. The answer is a bad-request
// line with that command's own message and status 1.
TEST_F(BusinessCommands, BlankRequiredValuesAreRefusedBeforeAnythingIsLoaded) {
  // A stored token and a local server: any step past the refusal would ask
  // the store and the network.
  const EnvMap env = {{"QUELLMARCH_ENV", "local"}, {"QUELLMARCH_API_URL", "http://api.test"}};
  store_.token = "qm_stored_token";
  // Only owner resolve puts its usage after the required message. The same message is used when
  // --query is missing altogether, as in the first two owner cases.
  const std::string ownerMessage =
      "Owner resolve query is required. Usage: quellmarch opportunities owner resolve --query <text> [--limit <n>] "
      "--json";
  struct Case {
    Args words;
    std::string command;
    std::string message;
  };
  // For leads search, opportunities search and owner resolve, a missing --query counts as a blank
  // value rather than a wrong shape. In contrast, leads search --limit 5 --json in the next test
  // has no handler at all.
  const std::vector<Case> cases = {
      {{"members", "search", "  \t ", "--json"}, "quellmarch members search", "Member search query is required."},
      {{"members", "search", "\xe3\x80\x80", "--limit", "5", "--json"}, "quellmarch members search",
       "Member search query is required."},
      {{"leads", "search", "--json"}, "quellmarch leads search", "Lead search query is required."},
      {{"leads", "search", "--query", " \n", "--limit", "5", "--json"}, "quellmarch leads search",
       "Lead search query is required."},
      {{"opportunities", "search", "--json"}, "quellmarch opportunities search",
       "Opportunity search query is required."},
      {{"opportunities", "owner", "resolve", "--json"}, "quellmarch opportunities owner resolve", ownerMessage},
      {{"opportunities", "owner", "resolve", "--limit", "5", "--json"}, "quellmarch opportunities owner resolve",
       ownerMessage},
      {{"opportunities", "owner", "resolve", "--query", "\xc2\xa0", "--json"},
       "quellmarch opportunities owner resolve", ownerMessage},
      {{"opportunities", "summary", "--org", "Acme", "--month", "2024-05", "--stage", "   ", "--json"},
       "quellmarch opportunities summary", "Organization, month, and stage are required."},
      {{"opportunities", "summary", "--org", "", "--month", "", "--stage", "", "--json"},
       "quellmarch opportunities summary", "Organization, month, and stage are required."},
      {{"revenue", "summary", "--org", "Acme", "--month", "\t", "--json"}, "quellmarch revenue summary",
       "Organization and month are required."},
      {{"customers", "search", "\t", "--json"}, "quellmarch customers search", "Customer search query is required."},
      {{"contacts", "search", "\xe2\x80\x83", "--json"}, "quellmarch contacts search",
       "Contact search query is required."},
      {{"partners", "search", " ", "--limit", "3", "--json"}, "quellmarch partners search",
       "Partner search query is required."},
      {{"performance", "team", "--period", "  ", "--json"}, "quellmarch performance team",
       "Performance period is required."},
      {{"performance", "mine", "--period", "", "--json"}, "quellmarch performance mine",
       "Performance period is required."},
      {{"ask", "   ", "--json"}, "quellmarch ask", "Question is required."},
      {{"ask", "", "--pdf"}, "quellmarch ask", "Question is required."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + ": " + c.message);
    const Outcome o = run(c.words, env);
    // A refusal is a bad-request line under the local command name, not a server error.
    EXPECT_EQ(o.out, badRequestLine(c.command, c.message));
    EXPECT_EQ(o.status, 1);
  }
  // The refusal comes before the token store is asked and before any request is built.
  EXPECT_EQ(store_.loadCalls, 0);
  EXPECT_TRUE(http_->requests.empty());
}

// A word list that matches no handler gets a NOT_FOUND line. Its command is quellmarch followed by
// every word except --json, joined by single spaces. Matching is exact: Team in capitals, summary
// flags in another order, a missing --json and a bare ask all fall here.
TEST_F(BusinessCommands, ShapesWithoutAHandlerAreAnsweredByTheRunner) {
  const EnvMap env = {{"QUELLMARCH_ENV", "local"}, {"QUELLMARCH_API_URL", "http://api.test"}};
  store_.token = "qm_stored_token";
  struct Case {
    Args words;
    std::string line;
  };
  // A few shapes get the command's usage instead: members search with no query, customers search
  // with an empty word, contracts renewals with --limit, and --json typed twice. An empty query
  // word fails the shape here, while a tab in the earlier test was refused as blank.
  const std::vector<Case> cases = {
      {{"leads", "search", "--limit", "5", "--json"},
       failureLine("quellmarch leads search --limit 5", "NOT_FOUND", "Unknown command.")},
      {{"opportunities", "search", "--limit", "5", "--json"},
       failureLine("quellmarch opportunities search --limit 5", "NOT_FOUND", "Unknown command.")},
      {{"opportunities", "summary", "--json"},
       failureLine("quellmarch opportunities summary", "NOT_FOUND", "Unknown command.")},
      {{"opportunities", "summary", "--month", "2024-05", "--org", "Acme", "--stage", "won", "--json"},
       failureLine("quellmarch opportunities summary --month 2024-05 --org Acme --stage won", "NOT_FOUND",
                   "Unknown command.")},
      {{"revenue", "summary", "--json"}, failureLine("quellmarch revenue summary", "NOT_FOUND", "Unknown command.")},
      {{"performance", "mine", "--json"}, failureLine("quellmarch performance mine", "NOT_FOUND", "Unknown command.")},
      {{"performance", "Team", "--period", "Q3", "--json"},
       failureLine("quellmarch performance Team --period Q3", "NOT_FOUND", "Unknown command.")},
      {{"ask", "--json"}, failureLine("quellmarch ask", "NOT_FOUND", "Unknown command.")},
      {{"leads", "list", "--limit", "5"},
       failureLine("quellmarch leads list --limit 5", "NOT_FOUND", "Unknown command.")},
      {{"members", "search", "--json"},
       badRequestLine("quellmarch members search",
                      "Invalid command options. Usage: quellmarch members search <query> [--limit <n>] --json")},
      {{"customers", "search", "", "--json"},
       badRequestLine("quellmarch customers search",
                      "Invalid command options. Usage: quellmarch customers search <query> [--limit <n>] --json")},
      {{"contracts", "renewals", "--limit", "5", "--json"},
       badRequestLine("quellmarch contracts renewals",
                      "Invalid command options. Usage: quellmarch contracts renewals [--days <n>] --json")},
      {{"leads", "list", "--json", "--json"},
       badRequestLine("quellmarch leads list", "Invalid command options. Use the canonical command form.")},
  };
  for (const Case& c : cases) {
    // The trace shows the expected line from its meta part onward, which is where the cases
    // differ.
    SCOPED_TRACE(c.line.substr(c.line.find("\"meta\"")));
    const Outcome o = run(c.words, env);
    EXPECT_EQ(o.out, c.line);
    EXPECT_EQ(o.status, 1);
  }
  // Neither kind of answer reads the token store or sends a request.
  EXPECT_EQ(store_.loadCalls, 0);
  EXPECT_TRUE(http_->requests.empty());
}

}  // namespace
}  // namespace quellmarch::test
