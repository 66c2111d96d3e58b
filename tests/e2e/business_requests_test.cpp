// Each business command, run as a program against the loopback API stand-in
// with the stand-in keychain, sends exactly the path and query listed here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_api/fake_api_server.h"
#include "support/business_fixture.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// The only token the server accepts. SetUp stores this same value in the keychain file, so a
// request can authenticate only if the client read it from there.
constexpr const char* kToken = "qm_business_e2e_token";

// Gives each test its own temporary home, a started loopback server, and a client environment
// whose active local profile points at that server.
class BusinessRequests : public ::testing::Test {
 protected:
  // The server must be started before url() is written into the profile file, since the profile's
  // url is taken from the running server.
  void SetUp() override {
    FakeApiOptions options;
    options.acceptedToken = kToken;
    server_ = std::make_unique<FakeApiServer>(options);
    ASSERT_TRUE(server_->start());
    env_ = cleanEnvironment(home_.path());
    // The keychain entry below sits under the "(local)" service, the token namespace this local
    // environment selects.
    env_["QUELLMARCH_ENV"] = "local";
    env_["QUELLMARCH_CONFIG_FILE"] =
        home_.write("config.json", "{\"active_environment\":\"local\",\"profiles\":{\"local\":{\"url\":\"" +
                                       server_->url() + "\"}}}");
    // home_.write returns the path of the file it wrote, and that path is what the client reads
    // from these variables.
    env_["QUELLMARCH_TEST_KEYCHAIN"] = home_.write(
        "keychain.json",
        std::string("[{\"service\":\"Quellmarch CLI (local)\",\"account\":\"access-token\",\"password\":\"") + kToken +
            "\"}]");
  }

  // Declared before server_, so the home is destroyed after the server when the fixture is torn
  // down.
  TempDir home_;
  std::unique_ptr<FakeApiServer> server_;
  std::map<std::string, std::string> env_;
};

// The table pins the client's input handling. Query keys are sorted; --limit 500 becomes 100 and 0
// falls back to 20; owner resolve turns 50 into 20; "+15" reads as 15; renewal days default to 90
// and 400 becomes 365. Member search collapses inner blanks while leads search keeps them
// ("acme++corp"), "&" and "?" are percent-encoded, and month 2024-13 and "maybe" are sent as
// given.
TEST_F(BusinessRequests, EachCommandReachesItsEndpointWithItsQuery) {
  struct Case {
    std::vector<std::string> words;
    std::string path;
    std::string query;
  };
  const std::vector<Case> cases = {
      {{"org", "current", "--json"}, "/api/cli/org/current", ""},
      {{"org", "members", "--json"}, "/api/cli/org/members", "limit=20&scope=current"},
      {{"org", "subtree-members", "--json", "--limit", "500"}, "/api/cli/org/members", "limit=100&scope=subtree"},
      {{"members", "list", "--limit", "7", "--json"}, "/api/cli/members", "limit=7"},
      {{"members", "search", "--limit", "5", "  Kim \t Lee ", "--json"}, "/api/cli/members/search",
       "limit=5&query=Kim+Lee"},
      {{"leads", "list", "--json", "--limit", "3"}, "/api/cli/leads", "limit=3"},
      {{"leads", "search", "--query", " acme  corp ", "--json"}, "/api/cli/leads", "limit=20&query=acme++corp"},
      {{"opportunities", "list", "--stage", "won", "--json", "--owner", "Kim"}, "/api/cli/opportunities",
       "limit=20&owner=Kim&stage=won"},
      {{"opportunities", "list", "--month", "2024-05", "--date-basis", "closing_date", "--limit", "0", "--json"},
       "/api/cli/opportunities", "date_basis=closing_date&limit=20&month=2024-05"},
      {{"opportunities", "owner", "resolve", "--limit", "50", "--query", "Kim", "--json"},
       "/api/cli/opportunities/owners/resolve", "limit=20&query=Kim"},
      {{"opportunities", "search", "--query", "big deal", "--limit", "+15", "--json"}, "/api/cli/opportunities",
       "limit=15&query=big+deal"},
      {{"opportunities", "summary", "--org", "Acme", "--month", "2024-13", "--stage", "won", "--json"},
       "/api/cli/opportunities/summary", "month=2024-13&org=Acme&stage=won"},
      {{"revenue", "summary", "--org", "Acme", "--month", "2024-05", "--json"}, "/api/cli/opportunities/summary",
       "metric=realized_revenue&month=2024-05&org=Acme&stage=closed_won"},
      {{"contracts", "renewals", "--json"}, "/api/cli/contracts/renewals", "days=90"},
      {{"contracts", "renewals", "--days", "400", "--json"}, "/api/cli/contracts/renewals", "days=365"},
      {{"customers", "search", "Acme & Co", "--json"}, "/api/cli/customers", "limit=20&query=Acme+%26+Co"},
      {{"contacts", "search", "Lee", "--limit", "3", "--json"}, "/api/cli/contacts", "limit=3&query=Lee"},
      {{"partners", "list", "--json"}, "/api/cli/partners", "limit=20"},
      {{"partners", "search", "Nord", "--json"}, "/api/cli/partners", "limit=20&query=Nord"},
      {{"settings", "alerts", "--json"}, "/api/cli/settings/alerts", ""},
      {{"activity", "today", "--json"}, "/api/cli/activity/today", ""},
      {{"performance", "mine", "--period", "Q3", "--json"}, "/api/cli/performance", "period=Q3&scope=mine"},
      {{"performance", "team", "--period", " 2024-H1 ", "--json"}, "/api/cli/performance",
       "period=2024-H1&scope=team"},
      {{"performance", "company", "--period", "Q3", "--json"}, "/api/cli/performance", "period=Q3&scope=company"},
      {{"ask", "Which deals close this week?", "--json"}, "/api/cli/ask",
       "question=Which+deals+close+this+week%3F"},
      {{"ask", "top deals", "--pdf"}, "/api/cli/ask", "format=pdf&question=top+deals"},
      {{"todos", "list", "--status", "open", "--json", "--scope", "team", "--opportunity-linked", "maybe"},
       "/api/cli/todos", "limit=20&opportunity_linked=maybe&scope=team&status=open"},
      {{"todos", "list", "--due-from", "2024-01-01", "--due-to", "2024-01-31", "--limit", "7", "--json"},
       "/api/cli/todos", "due_from=2024-01-01&due_to=2024-01-31&limit=7"},
      {{"notifications", "unread", "--limit", "2", "--json"}, "/api/cli/notifications/unread", "limit=2"},
  };
  // The server keeps every request made during the test, so seen holds the count after the
  // previous case and each run must add exactly one.
  std::size_t seen = 0;
  for (const Case& c : cases) {
    // Puts the failing command's words into every failure message from this iteration.
    SCOPED_TRACE(joined(c.words));
    const ProcessResult r = runClient(c.words, env_);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.err, "");
    const std::vector<FakeRequest> requests = server_->requests();
    // Stops here, because with a wrong count back() would compare another run's request against
    // this case.
    ASSERT_EQ(requests.size(), seen + 1);
    const FakeRequest& request = requests.back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.query, c.query);
    seen = requests.size();
  }
}

// A period made only of blanks is refused inside the client, before the keychain or the network is
// touched.
TEST_F(BusinessRequests, RefusalsSendNothingAndRunNoKeychainTool) {
  // The keychain tool records its calls in this log, which must stay empty for the refused run and
  // fill up for the accepted one.
  env_["QUELLMARCH_TEST_KEYCHAIN_LOG"] = home_.path() + "/keychain.log";
  const ProcessResult r = runClient({"performance", "team", "--period", " \t", "--json"}, env_);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, badRequestLine("quellmarch performance team", "Performance period is required."));
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_EQ(home_.read("keychain.log"), "");

  // The same command with a period does read the keychain and ask the server.
  EXPECT_EQ(runClient({"performance", "team", "--period", "Q3", "--json"}, env_).exitCode, 0);
  EXPECT_NE(home_.read("keychain.log"), "");
  // The refused run sent nothing, so the accepted run's request is the only one recorded.
  ASSERT_EQ(server_->requests().size(), 1u);
  EXPECT_EQ(server_->requests()[0].query, "period=Q3&scope=team");
}

}  // namespace
}  // namespace quellmarch::test
