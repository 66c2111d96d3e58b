// `login` through the built program against the loopback API stand-in, with
// the keychain stand-in and a recording URL opener first on PATH.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>

#include <gtest/gtest.h>

#include "support/expected_envelopes.h"
#include "support/sign_in_expected.h"
#include "support/sign_in_process_fixture.h"

namespace quellmarch::test {
namespace {

const char* const kFirstToken = "qm_local_1_a8f3c2";
const char* const kSecondToken = "qm_local_2_a8f3c2";

/// Answers the token polls in turn from `answers`, the last one for ever after.
FakeHandler inTurn(std::vector<FakeAnswer> answers) {
  // The handler is copied by value, so the count lives in one shared atomic. fetch_add gives each
  // poll its own index. With three answers, polls 0, 1, 2 and 3 get answers 0, 1, 2 and 2.
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  return [answers = std::move(answers), next](const FakeRequest&) {
    const std::size_t i = next->fetch_add(1);
    return answers[std::min(i, answers.size() - 1)];
  };
}

/// "qlmx_" and 18 random bytes in unpadded URL-safe base64.
bool looksGenerated(const std::string& id) {
  // 18 bytes in unpadded base64 take 24 characters, and 5 + 24 = 29. Only the length, the prefix
  // and the URL-safe alphabet are checked, not whether the rest decodes.
  if (id.size() != 29 || id.rfind("qlmx_", 0) != 0) return false;
  return std::all_of(id.begin() + 5, id.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

void expectNoTokenIn(const SignInProcessFixture& fixture, const ProcessResult& r, const std::string& token) {
  EXPECT_EQ(r.out.find(token), std::string::npos) << "token on stdout";
  // Standard error must be empty as well, so the token cannot appear there either.
  EXPECT_EQ(r.err, "");
  // The keychain tool gets it only on standard input, hex-encoded, and the
  // opener never sees it.
  EXPECT_EQ(fixture.home.read("keychain.log").find(token), std::string::npos) << "token in the keychain tool's log";
  EXPECT_EQ(fixture.home.read("opener.log").find(token), std::string::npos) << "token handed to the opener";
}

TEST(LoginEndToEnd, BothFormsSignInKeepTheDeviceIdentityAndRevokeTheReplacedToken) {
  // The expected device-request body needs the build's platform members, so the test is skipped
  // without them.
  if (kPlatformMembers == nullptr) GTEST_SKIP() << "no expected platform names for this build";
  SignInProcessFixture fixture;
  const std::string url = fixture.server.url();

  // The JSON form: one answer line, and the URL only inside it.
  const ProcessResult first = fixture.run({"login", "--json"});
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.out, answerLine(true, R"("data":{"authenticated":true,"verification_url":")" + url +
                                            R"(/cli/device?user_code=QMRK-1001","user_code":"QMRK-1001",)"
                                            R"("expires_in":2592000},"meta":{"command":"quellmarch login",)"
                                            R"("truncated":false},"error":null})"));
  EXPECT_EQ(fixture.storedToken(), kFirstToken);
  // The device identity that the first sign-in wrote into the profile; the second sign-in must
  // reuse it unchanged.
  const std::string deviceId = localDeviceId(fixture.home.read("profile.json"));
  EXPECT_TRUE(looksGenerated(deviceId)) << deviceId;
  expectNoTokenIn(fixture, first, kFirstToken);

  // The text form: the lines, the opener, and the same device identity.
  const ProcessResult second = fixture.run({"login"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, "Open this URL to authorize Quellmarch CLI:\n" + url +
                            "/cli/device?user_code=QMRK-1002\n\nUser code: QMRK-1002\n"
                            "Browser opened. Waiting for approval...\nLogin complete.\n");
  // Only the text form started the opener, with the URL as its one argument.
  EXPECT_EQ(fixture.openerLog(1), "1\t" + url + "/cli/device?user_code=QMRK-1002\n");
  EXPECT_EQ(fixture.storedToken(), kSecondToken);
  // The text form kept the identity created by the JSON form.
  EXPECT_EQ(localDeviceId(fixture.home.read("profile.json")), deviceId);
  expectNoTokenIn(fixture, second, kSecondToken);

  // Both device requests carry the same body because the identity was reused, and neither carries
  // an Authorization header, even when a token was already stored.
  const std::vector<FakeRequest> devices = fixture.requestsTo("/api/cli/auth/device");
  ASSERT_EQ(devices.size(), 2u);
  for (const FakeRequest& device : devices) {
    EXPECT_EQ(device.method, "POST");
    // The members go in this order, with the platform members spliced in between device_id and
    // requested_scope.
    EXPECT_EQ(device.body, R"({"cli_version":"0.2.17","device_id":")" + deviceId + "\"," + kPlatformMembers +
                               R"(,"requested_scope":"read"})");
    EXPECT_EQ(device.header("Content-Type"), "application/json");
    EXPECT_TRUE(device.headerValues("Authorization").empty());
  }
  const std::vector<FakeRequest> polls = fixture.requestsTo("/api/cli/auth/token");
  ASSERT_EQ(polls.size(), 2u);
  // Each poll sends the code and secret from its own device answer: dev_1 for the first sign-in,
  // dev_2 for the second.
  EXPECT_EQ(polls[0].body, R"({"device_code":"dev_1","device_secret":"sec_1"})");
  EXPECT_EQ(polls[1].body, R"({"device_code":"dev_2","device_secret":"sec_2"})");
  // The poll of the second sign-in sends no Authorization, although the first token was stored by
  // then.
  EXPECT_TRUE(polls[1].headerValues("Authorization").empty());
  // The second sign-in revoked the token it replaced, and only that one.
  const std::vector<FakeRequest> revokes = fixture.requestsTo("/api/cli/auth/revoke");
  ASSERT_EQ(revokes.size(), 1u);
  EXPECT_EQ(revokes[0].body, "{}");
  // The revoke is sent as the replaced token itself, with an empty JSON body.
  EXPECT_EQ(revokes[0].headerValues("Authorization"), std::vector<std::string>{std::string("Bearer ") + kFirstToken});
}

TEST(LoginEndToEnd, PollsThroughPendingAndRateLimitedAnswers) {
  SignInProcessFixture fixture;
  // A one-second interval keeps the three polls below short.
  fixture.env["QUELLMARCH_POLL_INTERVAL_SECONDS"] = "1";
  // A pending, then a rate-limited, then a successful answer: the client must keep polling through
  // both failures and send exactly three polls.
  fixture.server.handle(
      "POST", "/api/cli/auth/token",
      inTurn({reply(400, R"({"ok":false,"error":{"code":"AUTH_PENDING","message":"Authorization is pending."}})"),
              reply(429, R"({"ok":false,"error":{"code":"RATE_LIMITED","message":"Slow down."}})"),
              reply(200, R"({"ok":true,"data":{"access_token":"tok-after-waiting","expires_in":60}})")}));

  const ProcessResult r = fixture.run({"login", "--json"});
  EXPECT_EQ(r.exitCode, 0);
  // expires_in reads 60 here. It comes from the token answer, not from the device answer.
  EXPECT_EQ(r.out, answerLine(true, R"("data":{"authenticated":true,"verification_url":")" + fixture.server.url() +
                                        R"(/cli/device?user_code=QMRK-1001","user_code":"QMRK-1001",)"
                                        R"("expires_in":60},"meta":{"command":"quellmarch login",)"
                                        R"("truncated":false},"error":null})"));
  EXPECT_EQ(fixture.requestsTo("/api/cli/auth/token").size(), 3u);
  EXPECT_EQ(fixture.storedToken(), "tok-after-waiting");
}

TEST(LoginEndToEnd, FailuresLeaveTheStoredTokenAlone) {
  struct Case {
    const char* name;
    const char* path;
    FakeAnswer answer;
    std::string code;
    std::string message;
  };
  // One failing step per row: the device request, a denial while polling, and a token answer with
  // an empty token.
  const std::vector<Case> cases = {
      {"device request refused", "/api/cli/auth/device", reply(503, "<html>Maintenance</html>", {{"Content-Type", "text/html"}}),
       "SERVER_ERROR", "Invalid response from Quellmarch CLI API."},
      {"user denied", "/api/cli/auth/token",
       reply(403, R"({"ok":false,"error":{"code":"AUTH_DENIED","message":"Device authorization was denied.",)"
                  R"("next_action":"Ask the user."}})"),
       "AUTH_DENIED", "Device authorization was denied."},
      {"empty access token", "/api/cli/auth/token",
       reply(200, R"({"ok":true,"data":{"access_token":"","token_type":"Bearer","expires_in":60}})"), "SERVER_ERROR",
       "Quellmarch CLI API returned an invalid token response."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInProcessFixture fixture;
    // A token from an earlier sign-in that each failure must leave in place and must not revoke.
    fixture.storeToken("tok-previous");
    fixture.server.answer("POST", c.path, c.answer);

    const ProcessResult r = fixture.run({"login", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, loginFailureLine(c.code, c.message));
    EXPECT_EQ(fixture.storedToken(), "tok-previous");
    EXPECT_TRUE(fixture.requestsTo("/api/cli/auth/revoke").empty());
    // A "-i" in the keychain tool's log marks a save attempt, and no save may even be tried.
    EXPECT_EQ(fixture.home.read("keychain.log").find(R"("-i")"), std::string::npos) << "a save was attempted";
  }
}

TEST(LoginEndToEnd, TimesOut) {
  {
    SCOPED_TRACE("a timeout of 0 sends nothing, but the device identity is already kept");
    SignInProcessFixture fixture;
    // With a timeout of 0 the client gives up before its first request, after it has already
    // written a device identity to the profile.
    fixture.env["QUELLMARCH_LOGIN_TIMEOUT_SECONDS"] = "0";
    const ProcessResult r = fixture.run({"login", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, loginFailureLine("AUTH_EXPIRED", "CLI authorization timed out."));
    EXPECT_TRUE(fixture.server.requests().empty());
    EXPECT_FALSE(localDeviceId(fixture.home.read("profile.json")).empty());
  }
  {
    SCOPED_TRACE("the deadline passes while waiting for approval");
    FakeApiOptions options;
    options.pendingPolls = 1000;
    SignInProcessFixture fixture(options);
    // The program's own clock decides here. The deadline leaves the device
    // request seconds to spare even on a loaded machine; the exact moment is
    // the unit tests' business, on a clock they move by hand.
    fixture.env["QUELLMARCH_LOGIN_TIMEOUT_SECONDS"] = "4";
    // With the opener off, the text says "Waiting for approval..." without "Browser opened."
    fixture.env["QUELLMARCH_OPEN_BROWSER"] = "0";
    const ProcessResult r = fixture.run({"login"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Open this URL to authorize Quellmarch CLI:\n" + fixture.server.url() +
                         "/cli/device?user_code=QMRK-1001\n\nUser code: QMRK-1001\n"
                         "Waiting for approval...\nError: CLI authorization timed out.\n");
    EXPECT_EQ(fixture.storedToken(), "<none>");
  }
}

TEST(LoginEndToEnd, RevokesNothingForAServerNamedInTheEnvironment) {
  SignInProcessFixture fixture;
  fixture.storeToken("tok-previous");
  fixture.env["QUELLMARCH_API_URL"] = fixture.server.url();

  const ProcessResult r = fixture.run({"login", "--json"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(fixture.requestsTo("/api/cli/auth/revoke").empty());
  EXPECT_EQ(fixture.storedToken(), kFirstToken);
}

TEST(LoginEndToEnd, ReportsATokenThatCouldNotBeKept) {
  struct Case {
    const char* name;
    const char* failingCommand;
    bool onlyAfterSave;
    const char* message;
  };
  const Case cases[] = {
      {"keychain refuses the save", "-i", false, "Failed to save CLI authentication securely."},
      {"saved token cannot be read back", "find-generic-password", true,
       "Failed to verify saved CLI authentication."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInProcessFixture fixture;
    // The first row fails the save itself. The second lets the save succeed and fails only the
    // read-back that follows it.
    fixture.failKeychainCommand(c.failingCommand, c.onlyAfterSave);
    const ProcessResult r = fixture.run({"login"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Open this URL to authorize Quellmarch CLI:\n" + fixture.server.url() +
                         "/cli/device?user_code=QMRK-1001\n\nUser code: QMRK-1001\n"
                         "Browser opened. Waiting for approval...\nError: " +
                         c.message + "\n");
    // Even when keeping the token fails, it must not leak to output, the keychain tool's log or
    // the opener.
    expectNoTokenIn(fixture, r, kFirstToken);
  }
}

TEST(LoginEndToEnd, OpensNoServerURLOfAnotherScheme) {
  SignInProcessFixture fixture;
  // A verification address with a file scheme is printed with the user code appended, but it is
  // never handed to the opener.
  fixture.server.answer("POST", "/api/cli/auth/device",
                      reply(200, R"({"ok":true,"data":{"device_code":"dev_1","device_secret":"sec_1",)"
                                 R"("user_code":"QMRK-1001","verification_uri":"file:///etc/passwd","interval":1}})"));
  fixture.server.answer("POST", "/api/cli/auth/token",
                      reply(200, R"({"ok":true,"data":{"access_token":"tok-file-case","expires_in":60}})"));

  const ProcessResult r = fixture.run({"login"});
  EXPECT_EQ(r.exitCode, 0);
  // No "Browser opened." in this text, because the opener was not started.
  EXPECT_EQ(r.out,
            "Open this URL to authorize Quellmarch CLI:\nfile:///etc/passwd?user_code=QMRK-1001\n\n"
            "User code: QMRK-1001\nWaiting for approval...\nLogin complete.\n");
  // A later web address is opened, so an opener run for the first would show up before it.
  fixture.server.answer("POST", "/api/cli/auth/device",
                      reply(200, R"({"ok":true,"data":{"device_code":"dev_1","device_secret":"sec_1",)"
                                 R"("user_code":"QMRK-1001","verification_uri":"/cli/device","interval":1}})"));
  EXPECT_EQ(fixture.run({"login"}).exitCode, 0);
  // The opener log shows only the second run's web address, numbered 1, so the file address was
  // never opened.
  EXPECT_EQ(fixture.openerLog(1), "1\t" + fixture.server.url() + "/cli/device?user_code=QMRK-1001\n");
}

}  // namespace
}  // namespace quellmarch::test
