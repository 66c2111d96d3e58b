// `logout` through the built program against the loopback API stand-in, with
// the keychain stand-in first on PATH: every outcome it answers.
#include <gtest/gtest.h>

#include "support/expected_envelopes.h"
#include "support/sign_in_process_fixture.h"

namespace quellmarch::test {

namespace {

// The meta object every expected answer carries, whatever the outcome or the `--json` flag.
const std::string kMeta = R"("meta":{"command":"quellmarch logout","truncated":false})";
// The data of each answer in which local authentication ended up cleared without a counted remote
// revocation, whether the run succeeded or failed.
const std::string kNotSignedIn = R"({"authenticated":false,"revoked":false,"local_auth_cleared":true})";

// Each case runs twice, as `logout` and as `logout --json`, and both runs must print the same
// line.
TEST(LogoutEndToEnd, AnswersEveryOutcome) {
  struct Case {
    std::string name;
    std::string storedToken;  ///< "" for no item
    // Each value is read below, either by exact match or by substring, so one value can switch on
    // several set-ups.
    std::string setUp;  ///< "revoked-before", "server-stopped", "delete-fails", "withheld", "withheld-delete-fails" or ""
    bool ok;
    std::string rest;
    int exitCode;
    bool revokeSent;
    std::string tokenLeft;
  };
  const std::vector<Case> cases = {
      {"no stored token", "", "", true, "\"data\":" + kNotSignedIn + "," + kMeta + ",\"error\":null}", 0, false,
       "<none>"},
      {"stored token fails the shape check and is deleted", "tok with blank", "", true,
       "\"data\":" + kNotSignedIn + "," + kMeta + ",\"error\":null}", 0, false, "<none>"},
      {"stored online token withheld from a server named in the environment is deleted", "tok-e2e-logout",
       "withheld", true, "\"data\":" + kNotSignedIn + "," + kMeta + ",\"error\":null}", 0, false, "<none>"},
      {"withheld token whose delete fails", "tok-e2e-logout", "withheld-delete-fails", false,
       "\"data\":null," + kMeta +
           R"(,"error":{"code":"SERVER_ERROR","message":"Failed to clear local CLI authentication."}})",
       1, false, "tok-e2e-logout"},
      {"revoked and deleted", "tok-e2e-logout", "", true,
       R"("data":{"authenticated":false,"revoked":true,"local_auth_cleared":true},)" + kMeta + ",\"error\":null}", 0,
       true, "<none>"},
      {"server refuses the revocation, token still deleted", "tok-e2e-logout", "revoked-before", false,
       "\"data\":" + kNotSignedIn + "," + kMeta +
           R"(,"error":{"code":"AUTH_REQUIRED","message":"Remote revoke failed; local CLI authentication was cleared.",)"
           R"("next_action":")" +
           kSignInGuidance + "\"}}",
       1, true, "<none>"},
      {"server unreachable, token still deleted", "tok-e2e-logout", "server-stopped", false,
       "\"data\":" + kNotSignedIn + "," + kMeta +
           R"(,"error":{"code":"NETWORK_UNREACHABLE","message":"Remote revoke failed; local CLI authentication was cleared."}})",
       1, false, "<none>"},
      {"delete fails after the revocation", "tok-e2e-logout", "delete-fails", false,
       "\"data\":null," + kMeta +
           R"(,"error":{"code":"SERVER_ERROR","message":"Failed to clear local CLI authentication."}})",
       1, true, "tok-e2e-logout"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{"logout"}, {"logout", "--json"}}) {
      SCOPED_TRACE(c.name + (words.size() == 2 ? " (--json)" : ""));
      // A fresh fixture for every run, so no stored token, script or stopped server carries over
      // to the next one.
      SignInProcessFixture fixture;
      if (!c.storedToken.empty()) fixture.storeToken(c.storedToken);
      if (c.setUp == "revoked-before") {
        // The stand-in refuses a token it has already revoked.
        fixture.server.handle("POST", "/api/cli/auth/revoke", [](const FakeRequest&) {
          return reply(401, R"({"ok":false,"error":{"code":"AUTH_REQUIRED","message":"Token revoked.",)"
                            R"("next_action":"Sign in again."}})");
        });
      }
      // rfind at position 0 is a prefix test, so both "withheld" and "withheld-delete-fails" take
      // this path.
      const bool withheld = c.setUp.rfind("withheld", 0) == 0;
      // A substring test, so "withheld-delete-fails" also makes the keychain delete fail.
      if (c.setUp.find("delete-fails") != std::string::npos) {
        fixture.failKeychainCommand("delete-generic-password", false);
      }
      if (withheld) {
        // The environment names the loopback server for the online environment, and the item is
        // written under the online service name, so the token stays tied to that environment.
        fixture.env["QUELLMARCH_ENV"] = "online";
        fixture.env["QUELLMARCH_API_URL"] = fixture.server.url();
        fixture.home.write("keychain.json", R"j([{"service":"Quellmarch CLI (online)","account":"access-token",)j"
                                          R"j("password":"tok-e2e-logout"}])j");
      }
      // Stopped after the other set-up steps, so the client meets a port that refuses connections.
      if (c.setUp == "server-stopped") fixture.server.stop();

      const ProcessResult r = fixture.run(words);
      // Standard output holds exactly one answer line and standard error stays empty, even in the
      // failure cases.
      EXPECT_EQ(r.out, answerLine(c.ok, c.rest));
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.exitCode, c.exitCode);
      const std::vector<FakeRequest> revokes = fixture.requestsTo("/api/cli/auth/revoke");
      if (c.revokeSent) {
        // ASSERT ends this run before revokes[0] is read when the count is wrong.
        ASSERT_EQ(revokes.size(), 1u);
        EXPECT_EQ(revokes[0].body, "{}");
        EXPECT_EQ(revokes[0].header("Content-Type"), "application/json");
        // Exactly one Authorization header, carrying the stored token.
        EXPECT_EQ(revokes[0].headerValues("Authorization"), std::vector<std::string>{"Bearer tok-e2e-logout"});
      } else {
        EXPECT_TRUE(revokes.empty());
      }
      // Here the online item is looked up in keychain.json directly, and when it is gone the log
      // must show a delete for the online service.
      if (withheld) {
        // The online item, the one the environment's server was refused.
        const bool itemLeft = fixture.home.read("keychain.json").find("tok-e2e-logout") != std::string::npos;
        EXPECT_EQ(itemLeft, c.tokenLeft != "<none>");
        if (!itemLeft) {
          EXPECT_NE(fixture.home.read("keychain.log").find(R"x(["delete-generic-password","-s","Quellmarch CLI (online)")x"),
                    std::string::npos);
        }
      } else {
        EXPECT_EQ(fixture.storedToken(), c.tokenLeft);
      }
      // The token never appears among the logged keychain commands, in any case.
      EXPECT_EQ(fixture.home.read("keychain.log").find("tok-e2e-logout"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quellmarch::test
