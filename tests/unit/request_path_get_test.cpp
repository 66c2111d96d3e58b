/*
 * Drives `executeAuthenticatedGet` through a fake token store and a fake HTTP client, and drives
 * `me --json` through `executeWithOptions` with the process-wide client swapped for a fake. A run
 * chooses a token (an override variable or the stored one), builds the endpoint and sends one GET
 * with a Bearer header. It then writes the server's envelope again as a single line. Every failure
 * before or after sending produces exactly one failure line and exit status 1, and a `Script`
 * decides which fake parts may be used at all.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "auth/auth_errors.h"
#include "cli/runner.h"
#include "requests/request_path.h"
#include "support/expected_envelopes.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::failureLine;
using test::kDefaultInstructions;
using test::kSignInGuidance;

// These lines are the expected outputs. The failure lines name the command string passed to the
// run.
const std::string kLeads = "quellmarch leads list";
const std::string kAuthRequired = failureLine(kLeads, "AUTH_REQUIRED", "Authentication is required.", kSignInGuidance);
const std::string kInvalid = failureLine(kLeads, "SERVER_ERROR", "Invalid response from Quellmarch CLI API.");

// What a test scripts for the store and the client; nothing scripted means
// that part must not be used (the fakes fail the test on a stray request).
struct Script {
  // The default stored token is "stored-tok". `nullopt` makes `run` pass a null store pointer.
  std::optional<std::string> storedToken = "stored-tok";  ///< none: no store at all
  Error loadError;
  // When unset, no answer is queued, so any request fails the test.
  std::optional<int> status;  ///< answer with this status and `body`
  std::string body;
  Error bodyError;
  bool sendFails = false;
  // When set, the out-of-memory answer is queued before any status answer.
  bool outOfMemory = false;  ///< receiving the answer runs out of memory
};

Script noStore() {
  Script s;
  s.storedToken = std::nullopt;
  return s;
}
Script stored(std::string token) {
  Script s;
  s.storedToken = std::move(token);
  return s;
}
Script loadFails(Error e) {
  Script s;
  s.loadError = std::move(e);
  return s;
}
Script sendFails() {
  Script s;
  s.sendFails = true;
  return s;
}
Script outOfMemory() {
  Script s;
  s.outOfMemory = true;
  return s;
}
// `bodyError` lets a body arrive complete yet still carry a read error.
Script answer(int status, std::string body, Error bodyError = {}) {
  Script s;
  s.status = status;
  s.body = std::move(body);
  s.bodyError = std::move(bodyError);
  return s;
}

// Holds the text written, exit status, number of writes, number of store loads and every request
// the client saw.
struct Outcome {
  std::string out;
  int status;
  int writes;
  int loads;
  std::vector<HttpRequest> requests;
};

class AuthenticatedGet : public ::testing::Test {
 protected:
  /// A local environment at the loopback URL; tests change what they need.
  EnvMap env(const EnvMap& changes = {}) const {
    EnvMap env = {{"HOME", home_.path()},
                  {"QUELLMARCH_ENV", "local"},
                  {"QUELLMARCH_API_URL", "http://127.0.0.1:3000"}};
    for (const auto& [name, value] : changes) env[name] = value;
    return env;
  }

  // The trailing "leads list" shows up in the "Failed to build CLI leads list request." text.
  // `values` becomes the query string.
  static Outcome run(const EnvMap& env, const Script& script, const QueryValues* values = nullptr) {
    test::FakeTokenStore store;
    store.token = script.storedToken.value_or("");
    store.loadError = script.loadError;
    test::FakeHttpDoer client;
    if (script.sendFails) client.fail("connection refused");
    if (script.outOfMemory) client.answers.push_back(test::outOfMemoryAnswer());
    if (script.status) {
      HttpResponse response;
      response.status = *script.status;
      response.body = script.body;
      response.bodyError = script.bodyError;
      client.answers.emplace_back(std::move(response));
    }
    StringWriter out;
    const int status = executeAuthenticatedGet(out, &env, script.storedToken ? &store : nullptr, client, kLeads,
                                               "/api/cli/leads", values, "leads list");
    return {out.str(), status, out.writes(), store.loadCalls, client.requests};
  }

  test::TempDir home_;
};

// Token problems, whether missing, unreadable, containing a space or ending in CR/LF, all map to
// AUTH_REQUIRED. URLs with a blank, no scheme or a glued port fail before sending, as
// SERVER_ERROR. Bodies that are not a well-typed object, or that carry a body error even after a
// complete envelope, map to the invalid-response line. That includes a 400 whose error is plain
// text.
TEST_F(AuthenticatedGet, LocalFailures) {
  const struct {
    std::string name;
    EnvMap changes;
    Script script;
    std::string line;
  } cases[] = {
      {"no store", {}, noStore(), kAuthRequired},
      {"no stored token", {}, loadFails(kErrTokenNotFound), kAuthRequired},
      {"keychain denied", {}, loadFails(kErrKeychainAccessDenied), kAuthRequired},
      {"stored token of the wrong shape", {}, stored("two words"), kAuthRequired},
      {"override token with a line end", {{"QUELLMARCH_ACCESS_TOKEN", "override-tok\r\n"}}, {}, kAuthRequired},
      {"stored online token withheld from the loopback URL", {{"QUELLMARCH_ENV", "online"}}, {}, kAuthRequired},
      {"blank in the host",
       {{"QUELLMARCH_API_URL", "http://api example.test"}},
       {},
       failureLine(kLeads, "SERVER_ERROR", "Failed to build CLI leads list request.")},
      {"no scheme",
       {{"QUELLMARCH_API_URL", "127.0.0.1:3000"}},
       {},
       failureLine(kLeads, "SERVER_ERROR", "Failed to build CLI leads list request.")},
      {"text glued to the port",
       {{"QUELLMARCH_API_URL", "http://127.0.0.1:5000x"}},
       {},
       failureLine(kLeads, "SERVER_ERROR", "Failed to build CLI leads list request.")},
      {"send fails",
       {},
       sendFails(),
       failureLine(kLeads, "NETWORK_UNREACHABLE", "Quellmarch API is not reachable.")},
      {"HTML error page", {}, answer(502, "<html><body>Bad Gateway</body></html>"), kInvalid},
      {"empty answer", {}, answer(204, ""), kInvalid},
      {"list at the top", {}, answer(200, R"([{"ok":true}])"), kInvalid},
      {"ok given as text", {}, answer(200, R"({"ok":"true"})"), kInvalid},
      {"error given as text", {}, answer(400, R"({"ok":false,"error":"bad"})"), kInvalid},
      {"body cut off after a complete envelope",
       {},
       answer(200, R"({"ok":true,"data":[]})", Error::make("connection reset")),
       kInvalid},
      {"answer too large for memory", {}, outOfMemory(), kInvalid},
  };
  for (const auto& c : cases) {
    const Outcome o = run(env(c.changes), c.script);
    EXPECT_EQ(o.out, c.line) << c.name;
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.writes, 1) << c.name;
  }
}

TEST_F(AuthenticatedGet, TokenProblemsNeverReachTheStoreOrTheServerNeedlessly) {
  // An override token decides alone; a withheld stored token is never read.
  EXPECT_EQ(run(env({{"QUELLMARCH_ACCESS_TOKEN", "bad tok"}}), {}).loads, 0);
  EXPECT_EQ(run(env({{"QUELLMARCH_ENV", "online"}, {"QUELLMARCH_API_URL", "https://other.example.test"}}), {}).loads,
            0);
  // The store is read once per request.
  EXPECT_EQ(run(env(), answer(200, R"({"ok":true})")).loads, 1);
}

// `data` keys come out sorted, with 1.50 as 1.5, 1e21 as 1e+21 and -0.0 as -0. The id
// 9007199254740993, above 2^53, keeps every digit. Unknown top-level members and meta's "page" are
// dropped, and a missing meta becomes command "" with truncated false. A server AUTH_REQUIRED
// gains the default instructions and sign-in guidance. A body of "null" becomes ok:false with exit
// 1. Text after the first value, even a 0xFF byte, is ignored here, unlike in profile text.
TEST_F(AuthenticatedGet, TheServersEnvelopeIsWrittenAgain) {
  const struct {
    int status;
    std::string body;
    std::string line;
    int exitStatus;
  } cases[] = {
      {200,
       R"({"ok":true,"instructions":"Be brief.","data":{"score":1.50,"id":9007199254740993,"name":"Kim"},)"
       R"("meta":{"command":"quellmarch leads list","truncated":true,"request_id":"req-1","page":2},"error":null,"extra":1})",
       R"({"ok":true,"instructions":"Be brief.","data":{"id":9007199254740993,"name":"Kim","score":1.5},)"
       R"("meta":{"command":"quellmarch leads list","truncated":true,"request_id":"req-1"},"error":null})"
       "\n",
       0},
      // The server's meta is its own: no command when it sent none.
      {200, R"({"ok":true,"instructions":" ","data":[1e21,-0.0]})",
       R"({"ok":true,"instructions":" ","data":[1e+21,-0],"meta":{"command":"","truncated":false},"error":null})"
       "\n",
       0},
      {200, R"({"ok":false,"error":{"code":"AUTH_REQUIRED","message":"Token expired."}})",
       "{\"ok\":false,\"instructions\":\"" + kDefaultInstructions +
           R"(","data":null,"meta":{"command":"","truncated":false},"error":{"code":"AUTH_REQUIRED","message":"Token expired.","next_action":")" +
           kSignInGuidance + "\"}}\n",
       1},
      {404, R"({"ok":false,"instructions":"i","error":{"code":"NOT_FOUND","message":"No such lead.","next_action":"Ask."}})",
       R"({"ok":false,"instructions":"i","data":null,"meta":{"command":"","truncated":false},"error":{"code":"NOT_FOUND","message":"No such lead.","next_action":"Ask."}})"
       "\n",
       1},
      // A failing status fails the command even when the envelope says ok.
      {500, R"({"ok":true,"instructions":"i","data":{}})",
       R"({"ok":true,"instructions":"i","data":{},"meta":{"command":"","truncated":false},"error":null})"
       "\n",
       1},
      {200, "null",
       "{\"ok\":false,\"instructions\":\"" + kDefaultInstructions +
           R"(","data":null,"meta":{"command":"","truncated":false},"error":null})"
           "\n",
       1},
      {200, "{\"ok\":true,\"instructions\":\"i\"}\n<!-- served by proxy -->\xFF",
       R"({"ok":true,"instructions":"i","data":null,"meta":{"command":"","truncated":false},"error":null})"
       "\n",
       0},
  };
  for (const auto& c : cases) {
    const Outcome o = run(env(), answer(c.status, c.body));
    EXPECT_EQ(o.out, c.line) << c.body;
    EXPECT_EQ(o.status, c.exitStatus) << c.body;
    EXPECT_EQ(o.writes, 1) << c.body;
  }
}

// The base "/prefix///" loses its trailing slashes, and the query is sorted with a space as `+`.
// Authorization is the only header, the body is empty and no deadline is set.
TEST_F(AuthenticatedGet, TheRequestSent) {
  const QueryValues values = {{"query", {"kim lee"}}, {"limit", {"20"}}};
  const Outcome o =
      run(env({{"QUELLMARCH_API_URL", "http://127.0.0.1:3000/prefix///"}}), answer(200, "{}"), &values);
  ASSERT_EQ(o.requests.size(), 1u);
  const HttpRequest& r = o.requests[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.url, "http://127.0.0.1:3000/prefix/api/cli/leads?limit=20&query=kim+lee");
  EXPECT_EQ(r.headers, (HttpHeaders{{"Authorization", "Bearer stored-tok"}}));
  EXPECT_EQ(r.body, "");
  EXPECT_FALSE(r.context.deadline().has_value());

  // A usable override token goes even to a URL the stored token is withheld from.
  const Outcome withOverride =
      run(env({{"QUELLMARCH_ENV", "online"}, {"QUELLMARCH_ACCESS_TOKEN", "override-tok"}}), answer(200, "{}"));
  // With QUELLMARCH_ENV=online and the loopback URL, the stored token was refused in
  // `LocalFailures`, but the override is still sent.
  ASSERT_EQ(withOverride.requests.size(), 1u);
  EXPECT_EQ(withOverride.requests[0].url, "http://127.0.0.1:3000/api/cli/leads");
  EXPECT_EQ(withOverride.requests[0].headers, (HttpHeaders{{"Authorization", "Bearer override-tok"}}));
}

// `me --json` through the runner, with the process-wide client replaced.
class MeCommand : public AuthenticatedGet {
 protected:
  // The store is fresh on each call, but the requests come from the shared `client_`, so they
  // accumulate across calls within one test.
  Outcome me(const EnvMap& env) {
    StringWriter out;
    test::FakeTokenStore store;
    store.token = "stored-tok";
    const int status = executeWithOptions({"me", "--json"}, out, &env, &store);
    return {out.str(), status, out.writes(), store.loadCalls, client_->requests};
  }

  // Members are built in declaration order, so `client_` exists before `swap_` is made from it,
  // and `swap_` is destroyed before `client_`.
  std::shared_ptr<test::FakeHttpDoer> client_ = std::make_shared<test::FakeHttpDoer>();
  test::ScopedHttpClient swap_{client_};
};

TEST_F(MeCommand, AsksForTheSignedInUser) {
  // The server's meta gains `"truncated":false`, and the single trailing slash of the base URL is
  // trimmed.
  client_->answer(200, R"({"ok":true,"instructions":"i","data":{"name":"Kim"},"meta":{"command":"quellmarch me"}})");
  const Outcome o = me(env({{"QUELLMARCH_API_URL", "http://127.0.0.1:3000/"}}));
  EXPECT_EQ(o.out,
            R"({"ok":true,"instructions":"i","data":{"name":"Kim"},"meta":{"command":"quellmarch me","truncated":false},"error":null})"
            "\n");
  EXPECT_EQ(o.status, 0);
  ASSERT_EQ(o.requests.size(), 1u);
  EXPECT_EQ(o.requests[0].url, "http://127.0.0.1:3000/api/cli/me");
  EXPECT_EQ(o.requests[0].headers, (HttpHeaders{{"Authorization", "Bearer stored-tok"}}));
}

TEST_F(MeCommand, LocalFailuresNameTheMeCommand) {
  client_->fail("connection refused");
  const Outcome unreachable = me(env());
  EXPECT_EQ(unreachable.out, failureLine("quellmarch me", "NETWORK_UNREACHABLE", "Quellmarch API is not reachable."));
  EXPECT_EQ(unreachable.status, 1);

  for (const std::string url : {"http://bad host", "http://127.0.0.1:5000x", "https://quellmarch.example:443evil"}) {
    const Outcome unbuildable = me(env({{"QUELLMARCH_API_URL", url}}));
    EXPECT_EQ(unbuildable.out, failureLine("quellmarch me", "SERVER_ERROR", "Failed to build CLI me request.")) << url;
    EXPECT_EQ(unbuildable.status, 1);
    // The single request is the refused one sent above, so an unbuildable URL never reaches the
    // client.
    EXPECT_EQ(unbuildable.requests.size(), 1u) << "only the unreachable one above";
  }
}

}  // namespace
}  // namespace quellmarch
