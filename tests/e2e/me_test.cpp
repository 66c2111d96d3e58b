// `me --json` through the built program against the loopback stand-in of the
// API, reached the way a user reaches a local server: the local environment
// and a profile file holding its URL, the token in the keychain stand-in.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_api/fake_api_server.h"
#include "support/coded_bodies.h"
#include "support/expected_envelopes.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// Builds a pretty-printed profile whose active environment is "local" and whose only profile
// points at `url`; the URL is pasted in as is, so it must hold no quote or backslash.
std::string profileFor(const std::string& url) {
  return "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n      \"url\": \"" + url +
         "\"\n    }\n  }\n}";
}

TEST(MeEndToEnd, WritesTheServersEnvelopeOrTheLocalFailure) {
  struct Case {
    std::string name;
    std::optional<std::string> storedToken;
    std::optional<FakeAnswer> answer;  // none: the stand-in is stopped before the run
    bool requestSent;
    bool ok;
    std::string rest;  // the members after "instructions"
    int exitCode;
  };
  // The first reply carries unknown members, a score written 1.50 and text after the JSON. The
  // expected line lists the data members in sorted order ("score" before "user", "id" before
  // "name") with 1.5. It drops "unknown" and the meta member "extra", and adds "truncated":false
  // and "error":null. The 401 reply has no next_action, yet the expected line carries the sign-in
  // guidance.
  const std::vector<Case> cases = {
      {"signed in",
       "tok-e2e-me",
       reply(200,
             R"({"data":{"user":{"name":"김민지","id":"usr_1001"},"score":1.50},)"
             R"("ok":true,"meta":{"request_id":"req_9","command":"quellmarch me","extra":1},"unknown":[1]} trailing)"),
       true,
       true, R"("data":{"score":1.5,"user":{"id":"usr_1001","name":"김민지"}},)"
       R"("meta":{"command":"quellmarch me","truncated":false,"request_id":"req_9"},"error":null})",
       0},
      {"server refuses the token",
       "tok-e2e-me",
       reply(401, R"({"ok":false,"data":null,"meta":{"command":"quellmarch me","truncated":false},)"
                  R"("error":{"code":"AUTH_REQUIRED","message":"Authentication is required."}})"),
       true,
       false, R"("data":null,"meta":{"command":"quellmarch me","truncated":false},)"
       R"("error":{"code":"AUTH_REQUIRED","message":"Authentication is required.","next_action":")" +
           kSignInGuidance + "\"}}",
       1},
      {"HTML from a proxy",
       "tok-e2e-me",
       reply(502, "<html><body>Bad Gateway</body></html>", {{"Content-Type", "text/html"}}),
       true,
       false, R"("data":null,"meta":{"command":"quellmarch me","truncated":false},)"
       R"("error":{"code":"SERVER_ERROR","message":"Invalid response from Quellmarch CLI API."}})",
       1},
      {"answer in a coding the client did not offer",
       "tok-e2e-me",
       reply(200, kZstdBody, {{"Content-Encoding", "zstd"}}),
       true,
       false, R"("data":null,"meta":{"command":"quellmarch me","truncated":false},)"
       R"("error":{"code":"SERVER_ERROR","message":"Invalid response from Quellmarch CLI API."}})",
       1},
      {"no stored token",
       std::nullopt,
       reply(200, R"({"ok":true})"),
       false,
       false, R"("data":null,"meta":{"command":"quellmarch me","truncated":false},)"
       R"("error":{"code":"AUTH_REQUIRED","message":"Authentication is required.","next_action":")" +
           kSignInGuidance + "\"}}",
       1},
      {"server not running",
       "tok-e2e-me",
       std::nullopt,
       false,
       false, R"("data":null,"meta":{"command":"quellmarch me","truncated":false},)"
       R"("error":{"code":"NETWORK_UNREACHABLE","message":"Quellmarch API is not reachable."}})",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApiServer server;
    // A server that fails to start ends the whole test, not only this case.
    ASSERT_TRUE(server.start());
    if (c.answer) server.answer("GET", "/api/cli/me", *c.answer);
    TempDir home;
    auto env = cleanEnvironment(home.path());
    env["QUELLMARCH_ENV"] = "local";
    env["QUELLMARCH_CONFIG_FILE"] = home.write("profile.json", profileFor(server.url()));
    // The keychain path is set even when no file is written, so the "no stored token" row finds
    // nothing and fails before sending any request.
    env["QUELLMARCH_TEST_KEYCHAIN"] = home.path() + "/keychain.json";
    // The entry's service names the local environment, matching QUELLMARCH_ENV set above.
    if (c.storedToken) {
      home.write("keychain.json", R"j([{"service":"Quellmarch CLI (local)","account":"access-token","password":")j" +
                                      *c.storedToken + "\"}]");
    }
    // Stopped only after its URL went into the profile, so the profile names a port that nobody
    // answers on. The client reports that as NETWORK_UNREACHABLE.
    if (!c.answer) server.stop();

    const ProcessResult r = runClient({"me", "--json"}, env);

    // All of standard output must be the one answer line, and standard error must stay empty, on
    // success and failure alike.
    EXPECT_EQ(r.out, answerLine(c.ok, c.rest));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, c.exitCode);
    const std::vector<FakeRequest> seen = server.requests();
    if (c.requestSent) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].method, "GET");
      EXPECT_EQ(seen[0].path, "/api/cli/me");
      EXPECT_EQ(seen[0].query, "");
      // Exactly one Authorization value is allowed. Dereferencing storedToken is sound here
      // because every row with requestSent true also has a token.
      EXPECT_EQ(seen[0].headerValues("Authorization"), std::vector<std::string>{"Bearer " + *c.storedToken});
    } else {
      EXPECT_TRUE(seen.empty());
    }
  }
}

TEST(MeEndToEnd, TheTokenGoesOnlyToAnHttpOrHttpsUrl) {
  FakeApiServer server;
  ASSERT_TRUE(server.start());
  const std::string port = std::to_string(server.port());
  // Neither URL may lead to a request. The first lacks an http or https scheme. The second has "x"
  // after the port, which fails while the request is being built and is therefore a SERVER_ERROR,
  // not a network failure.
  const struct {
    std::string apiUrl;
    std::string error;
  } cases[] = {
      // A scheme "localhost": libcurl would have sent the token in plain http.
      {"localhost:" + port, R"({"code":"NETWORK_UNREACHABLE","message":"Quellmarch API is not reachable."})"},
      {"http://127.0.0.1:" + port + "x", R"({"code":"SERVER_ERROR","message":"Failed to build CLI me request."})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apiUrl);
    TempDir home;
    auto env = cleanEnvironment(home.path());
    env["QUELLMARCH_ENV"] = "local";
    // The server is named straight in the environment; no profile file is written.
    env["QUELLMARCH_API_URL"] = c.apiUrl;
    env["QUELLMARCH_TEST_KEYCHAIN"] = home.write(
        "keychain.json", R"j([{"service":"Quellmarch CLI (local)","account":"access-token","password":"tok-e2e-me"}])j");

    const ProcessResult r = runClient({"me", "--json"}, env);

    EXPECT_EQ(r.out,
              answerLine(false, R"("data":null,"meta":{"command":"quellmarch me","truncated":false},"error":)" +
                                    c.error + "}"));
    EXPECT_EQ(r.exitCode, 1);
  }
  // Checked once, after every case: the live server on that port saw no request at all.
  EXPECT_TRUE(server.requests().empty());
}

TEST(MeEndToEnd, SampleApiAnswersTheStoredToken) {
  FakeApiOptions options;
  options.acceptedToken = "tok-sample";
  FakeApiServer server(options);
  ASSERT_TRUE(server.start());
  TempDir home;
  auto env = cleanEnvironment(home.path());
  env["QUELLMARCH_ENV"] = "local";
  env["QUELLMARCH_CONFIG_FILE"] = home.write("profile.json", profileFor(server.url()));
  env["QUELLMARCH_TEST_KEYCHAIN"] =
      home.write("keychain.json", R"j([{"service":"Quellmarch CLI (local)","account":"access-token","password":"tok-sample"}])j");

  const ProcessResult r = runClient({"me", "--json"}, env);

  EXPECT_EQ(r.out,
            answerLine(true,
                       R"("data":{"organization":{"id":"org_10","name":"Seoul Sales"},"scopes":["read"],)"
                       R"("user":{"email":"minji.kim@example.com","id":"usr_1001","name":"김민지","role":"manager"}},)"
                       R"("meta":{"command":"quellmarch me","truncated":false},"error":null})"));
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ(server.requests().back().path, "/api/cli/me");
}

}  // namespace
}  // namespace quellmarch::test
