/*
 * Tests the login command's device sign-in through SignInFixture, whose fakes script and record
 * each step. The run posts a device request, shows the verification URL and user code in the text
 * form, may start a browser opener, and polls the token endpoint. It waits on a fake clock between
 * polls and finally saves the new token and checks that it was kept. HTTP answers are consumed in
 * the order queued, the clock records each wait, starts records launched programs, and the store
 * records saves and returns queued load results. The cases cover text and JSON forms, poll
 * intervals, failures that end polling, the sign-in deadline, when an earlier token is revoked,
 * and failures before any request.
 */
#include <gtest/gtest.h>

#include "support/sign_in_expected.h"
#include "support/sign_in_fixture.h"

namespace quellmarch {
namespace {

using std::chrono::seconds;
using test::envelopeLine;
using test::kPlatformMembers;
using test::loginFailureLine;
using test::SignInFixture;

// interval 2 sets the first wait to 2 seconds. Its expires_in of 900 is not the one reported:
// kLoginData carries the token answer's 3600.
constexpr const char* kDeviceAnswer =
    R"({"ok":true,"data":{"device_code":"dc-1","device_secret":"ds-1","user_code":"WXYZ-1234",)"
    R"("verification_uri":"/cli/device","expires_in":900,"interval":2}})";
constexpr const char* kTokenAnswer =
    R"({"ok":true,"data":{"access_token":"qmt_new_token","token_type":"Bearer","expires_in":3600}})";
constexpr const char* kPending = R"({"ok":false,"error":{"code":"AUTH_PENDING","message":"Waiting for the user."}})";
constexpr const char* kRateLimited = R"({"ok":false,"error":{"code":"RATE_LIMITED","message":"Slow down."}})";

// The relative verification_uri is joined to the fixture's API base, and user_code is added as a
// query parameter.
constexpr const char* kShownUrl = "http://api.test/cli/device?user_code=WXYZ-1234";
constexpr const char* kLoginData =
    R"({"authenticated":true,"verification_url":"http://api.test/cli/device?user_code=WXYZ-1234",)"
    R"("user_code":"WXYZ-1234","expires_in":3600})";
// The text form prints these four lines before any waiting line.
constexpr const char* kShownLines =
    "Open this URL to authorize Quellmarch CLI:\n"
    "http://api.test/cli/device?user_code=WXYZ-1234\n"
    "\n"
    "User code: WXYZ-1234\n";

// moreMembers is inserted raw after the URI and must begin with a comma, e.g. R"(,"interval":7)".
// With it empty there is no interval member.
std::string deviceAnswerWith(const std::string& uri, const std::string& moreMembers) {
  return R"({"ok":true,"data":{"device_code":"dc-1","device_secret":"ds-1","user_code":"WXYZ-1234",)"
         R"("verification_uri":")" +
         uri + "\"" + moreMembers + "}}";
}

TEST(Login, TextFormShowsTheURLOpensItPollsAndSavesTheToken) {
  // The device request body depends on platform names known for the build; without them the check
  // at the device body cannot be written.
  if (kPlatformMembers == nullptr) GTEST_SKIP() << "no expected platform names for this build";
  SignInFixture s;
  // One device answer, then five polls: pending, rate limited, pending, rate limited, approved.
  s.http->answer(200, kDeviceAnswer);
  s.http->answer(400, kPending);
  s.http->answer(429, kRateLimited);
  s.http->answer(400, kPending);
  s.http->answer(429, kRateLimited);
  s.http->answer(200, kTokenAnswer);

  EXPECT_EQ(s.run({"login"}), 0);

  EXPECT_EQ(s.out.str(), std::string(kShownLines) + "Browser opened. Waiting for approval...\nLogin complete.\n");
  ASSERT_EQ(s.starts.started.size(), 1u);
  EXPECT_EQ(s.starts.started[0].program, "xdg-open");
  EXPECT_EQ(s.starts.started[0].args, std::vector<std::string>{kShownUrl});
  // Each RATE_LIMITED answer lengthens every later wait by a second.
  const std::vector<Duration> waits{seconds(2), seconds(3), seconds(3), seconds(4)};
  EXPECT_EQ(s.clock.waits(), waits);

  // One device request and five polls. The first poll is sent with no wait before it, so five
  // polls need only four waits.
  ASSERT_EQ(s.http->requests.size(), 6u);
  const HttpHeaders jsonOnly{{"Content-Type", "application/json"}};
  const HttpRequest& device = s.http->requests[0];
  EXPECT_EQ(device.method, "POST");
  EXPECT_EQ(device.url, "http://api.test/api/cli/auth/device");
  EXPECT_EQ(device.headers, jsonOnly);
  // The device_id is sent as the fixture prepared it; the platform members are spliced in between
  // it and the scope.
  EXPECT_EQ(device.body, std::string(R"({"cli_version":"0.2.17","device_id":"qlmx_dGVzdC1kZXZpY2UtaWQtMDAx",)") +
                             kPlatformMembers + R"(,"requested_scope":"read"})");
  for (std::size_t i = 1; i < s.http->requests.size(); ++i) {
    EXPECT_EQ(s.http->requests[i].method, "POST");
    EXPECT_EQ(s.http->requests[i].url, "http://api.test/api/cli/auth/token");
    EXPECT_EQ(s.http->requests[i].headers, jsonOnly);
    EXPECT_EQ(s.http->requests[i].body, R"({"device_code":"dc-1","device_secret":"ds-1"})");
  }
  // Saved exactly once, and the store now holds the new token.
  EXPECT_EQ(s.store.saved, std::vector<std::string>{"qmt_new_token"});
  EXPECT_EQ(s.store.token, "qmt_new_token");
}

// In the JSON form the shown lines and the browser are both skipped; one envelope line is the
// whole output.
TEST(Login, JsonFormWritesOnlyTheFinalAnswerAndOpensNothing) {
  SignInFixture s;
  s.http->answer(200, kDeviceAnswer);
  s.http->answer(400, kPending);
  s.http->answer(200, kTokenAnswer);

  EXPECT_EQ(s.run({"login", "--json"}), 0);

  EXPECT_EQ(s.out.str(), envelopeLine(true, kLoginData, "quellmarch login", "null"));
  EXPECT_TRUE(s.starts.started.empty());
  EXPECT_EQ(s.store.saved, std::vector<std::string>{"qmt_new_token"});
}

// Only the exact value "0" switches the browser off; empty and "false" leave it on. A failing
// opener is still tried and drops "Browser opened." from the line. file: and custom-scheme URIs
// are shown but never opened. An absolute https URI loses its trailing slash before the query.
TEST(Login, OpensTheBrowserOnlyWhenAllowedAndOnlyForWebAddresses) {
  struct Case {
    const char* name;
    const char* openBrowserVariable;
    const char* verificationUri;
    bool openerFails;
    const char* shownUrl;
    const char* waitingLine;
    bool startAttempted;
  };
  const Case cases[] = {
      {"browser switched off", "0", "/cli/device", false, kShownUrl, "Waiting for approval...\n", false},
      {"opener cannot be started", "", "/cli/device", true, kShownUrl, "Waiting for approval...\n", true},
      {"only exactly 0 switches it off", "false", "https://app.example/device/", false,
       "https://app.example/device?user_code=WXYZ-1234", "Browser opened. Waiting for approval...\n", true},
      {"local file from the server", "", "file:///etc/passwd", false, "file:///etc/passwd?user_code=WXYZ-1234",
       "Waiting for approval...\n", false},
      {"custom scheme from the server", "", "x-handler://run", false, "x-handler://run?user_code=WXYZ-1234",
       "Waiting for approval...\n", false},
  };
  for (const Case& c : cases) {
    SignInFixture s;
    s.env["QUELLMARCH_OPEN_BROWSER"] = c.openBrowserVariable;
    // Makes starting the opener fail, so the run must still finish the sign-in without a browser.
    if (c.openerFails) s.starts.startError = Error::make("exec: \"xdg-open\": executable file not found in $PATH");
    s.http->answer(200, deviceAnswerWith(c.verificationUri, ""));
    s.http->answer(200, kTokenAnswer);

    EXPECT_EQ(s.run({"login"}), 0) << c.name;
    EXPECT_EQ(s.out.str(), std::string("Open this URL to authorize Quellmarch CLI:\n") + c.shownUrl +
                               "\n\nUser code: WXYZ-1234\n" + c.waitingLine + "Login complete.\n")
        << c.name;
    if (c.startAttempted) {
      ASSERT_EQ(s.starts.started.size(), 1u) << c.name;
      EXPECT_EQ(s.starts.started[0].args, std::vector<std::string>{c.shownUrl}) << c.name;
    } else {
      EXPECT_TRUE(s.starts.started.empty()) << c.name;
    }
  }
}

// A positive server interval is used; 0, a negative number, null or no member at all gives 5
// seconds. A positive override wins even over interval 0, while an override of 0 or less is
// ignored.
TEST(Login, WaitsTheServersIntervalUnlessTheUserSetOne) {
  struct Case {
    const char* intervalMember;
    const char* override;
    Duration wait;
  };
  const Case cases[] = {
      {R"(,"interval":7)", "", seconds(7)},
      {R"(,"interval":0)", "", seconds(5)},
      {R"(,"interval":-3)", "", seconds(5)},
      {"", "", seconds(5)},
      {R"(,"interval":null)", "", seconds(5)},
      {R"(,"interval":7)", "3", seconds(3)},
      {R"(,"interval":0)", "1", seconds(1)},
      {R"(,"interval":7)", "0", seconds(7)},
      {R"(,"interval":7)", "-2", seconds(7)},
  };
  for (const Case& c : cases) {
    SignInFixture s;
    s.env["QUELLMARCH_POLL_INTERVAL_SECONDS"] = c.override;
    s.http->answer(200, deviceAnswerWith("/cli/device", c.intervalMember));
    // Two pending polls give two waits, both of the expected length.
    s.http->answer(400, kPending);
    s.http->answer(400, kPending);
    s.http->answer(200, kTokenAnswer);

    EXPECT_EQ(s.run({"login", "--json"}), 0) << c.intervalMember << " " << c.override;
    EXPECT_EQ(s.clock.waits(), (std::vector<Duration>{c.wait, c.wait})) << c.intervalMember << " " << c.override;
  }
}

// Any answer other than pending or rate limited ends polling after the one wait. The code match is
// case-sensitive, and a 200 with a missing, empty, null or non-string token becomes SERVER_ERROR.
TEST(Login, EndsThePollingOnAnyOtherAnswer) {
  struct Case {
    const char* name;
    int status;
    const char* answer;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"denied; the server's next action is not passed on", 403,
       R"({"ok":false,"error":{"code":"AUTH_DENIED","message":"The user denied access.","next_action":"Ask again."}})",
       "AUTH_DENIED", "The user denied access."},
      {"expired on the server", 400, R"({"ok":false,"error":{"code":"AUTH_EXPIRED","message":"Code expired."}})",
       "AUTH_EXPIRED", "Code expired."},
      {"pending in other letters is no pending", 400,
       R"({"ok":false,"error":{"code":"auth_pending","message":"Wait."}})", "auth_pending", "Wait."},
      {"empty access token", 200, R"({"ok":true,"data":{"access_token":"","expires_in":3600}})", "SERVER_ERROR",
       "Quellmarch CLI API returned an invalid token response."},
      {"null access token", 200, R"({"ok":true,"data":{"access_token":null}})", "SERVER_ERROR",
       "Quellmarch CLI API returned an invalid token response."},
      {"no data", 200, R"({"ok":true,"data":null})", "SERVER_ERROR",
       "Quellmarch CLI API returned an invalid token response."},
      {"answer not JSON", 502, "<html>Bad gateway</html>", "SERVER_ERROR",
       "Invalid response from Quellmarch CLI API."},
      {"failure without error record", 200, R"({"ok":false})", "SERVER_ERROR",
       "Quellmarch CLI API returned an error."},
      {"token of the wrong type", 200, R"({"ok":true,"data":{"access_token":42}})", "SERVER_ERROR",
       "Invalid data from Quellmarch CLI API."},
  };
  for (const Case& c : cases) {
    SignInFixture s;
    // An earlier token in the store must survive a failed sign-in untouched.
    s.store.token = "qmt_old_token";
    s.http->answer(200, kDeviceAnswer);
    s.http->answer(400, kPending);
    s.http->answer(c.status, c.answer);

    EXPECT_EQ(s.run({"login", "--json"}), 1) << c.name;
    EXPECT_EQ(s.out.str(), loginFailureLine(c.code, c.message)) << c.name;
    EXPECT_EQ(s.clock.waits(), std::vector<Duration>{seconds(2)}) << c.name;
    EXPECT_TRUE(s.store.saved.empty()) << c.name;
    EXPECT_EQ(s.store.token, "qmt_old_token") << c.name;
  }
}

TEST(Login, TextFormReportsAFailureAfterTheLinesAlreadyShown) {
  SignInFixture s;
  s.env["QUELLMARCH_OPEN_BROWSER"] = "0";
  s.http->answer(200, kDeviceAnswer);
  // The poll finds no server, after the device answer already produced the shown lines.
  s.http->fail("connection refused");

  EXPECT_EQ(s.run({"login"}), 1);
  // The text form appends a single "Error:" line to what was already shown.
  EXPECT_EQ(s.out.str(),
            std::string(kShownLines) + "Waiting for approval...\nError: Quellmarch API is not reachable.\n");
}

TEST(Login, TextFormShowsTheServersControlCharactersAsEscapes) {
  // Escape sequences that would clear the screen, set the title and write
  // the clipboard; DEL and a C1 control; a backslash and other text as sent.
  SignInFixture s;
  s.env["QUELLMARCH_OPEN_BROWSER"] = "0";
  s.http->answer(200, R"({"ok":true,"data":{"device_code":"dc-1","device_secret":"ds-1",)"
                      R"("user_code":"AB\u001b[2J\u0007CD\t\\n","verification_uri":"/cli/\u001b]0;title\u0007"}})");
  s.http->answer(403, R"({"ok":false,"error":{"code":"AUTH_DENIED",)"
                      R"("message":"Denied\u001b]52;c;ZXZpbA==\u0007 \u007f\u009b\u0085 \\ \u00e9\u2028\r\n"}})");

  EXPECT_EQ(s.run({"login"}), 1);
  EXPECT_EQ(s.out.str(),
            "Open this URL to authorize Quellmarch CLI:\n"
            "http://api.test/cli/\\x1b]0;title\\a\n"
            "\n"
            "User code: AB\\x1b[2J\\aCD\\t\\n"
            "\n"
            "Waiting for approval...\n"
            "Error: Denied\\x1b]52;c;ZXZpbA==\\a \\x7f\\u009b\\u0085 \\ \xc3\xa9\xe2\x80\xa8\\r\\n\n");
}

TEST(Login, StopsAtTheSignInDeadline) {
  {
    SCOPED_TRACE("a timeout of 0 fails the device request without sending it");
    SignInFixture s;
    // With no time left, the device request is refused before it is sent.
    s.env["QUELLMARCH_LOGIN_TIMEOUT_SECONDS"] = "0";
    EXPECT_EQ(s.run({"login", "--json"}), 1);
    EXPECT_EQ(s.out.str(), loginFailureLine("AUTH_EXPIRED", "CLI authorization timed out."));
    EXPECT_TRUE(s.http->requests.empty());
  }
  {
    SCOPED_TRACE("the deadline passes during a wait");
    SignInFixture s;
    s.env["QUELLMARCH_LOGIN_TIMEOUT_SECONDS"] = "10";
    s.env["QUELLMARCH_POLL_INTERVAL_SECONDS"] = "4";
    s.http->answer(200, kDeviceAnswer);
    for (int i = 0; i < 3; ++i) s.http->answer(400, kPending);
    EXPECT_EQ(s.run({"login"}), 1);
    EXPECT_EQ(s.out.str(), std::string(kShownLines) +
                               "Browser opened. Waiting for approval...\nError: CLI authorization timed out.\n");
    // Polls at 0, 4 and 8 seconds are all pending; the third wait ends at 12, past the 10-second
    // limit.
    EXPECT_EQ(s.clock.waits(), (std::vector<Duration>{seconds(4), seconds(4), seconds(4)}));
    // All three queued pending answers were consumed, so no fourth poll was sent.
    EXPECT_TRUE(s.http->answers.empty());
  }
  {
    SCOPED_TRACE("rate limiting lengthens the waits until the deadline");
    SignInFixture s;
    s.env["QUELLMARCH_LOGIN_TIMEOUT_SECONDS"] = "15";
    s.http->answer(200, kDeviceAnswer);
    // Each rate-limited answer lengthens the interval from 2 by one second more.
    for (int i = 0; i < 4; ++i) s.http->answer(429, kRateLimited);
    EXPECT_EQ(s.run({"login", "--json"}), 1);
    EXPECT_EQ(s.out.str(), loginFailureLine("AUTH_EXPIRED", "CLI authorization timed out."));
    // 3 + 4 + 5 seconds pass; the fourth wait of 6 s would end after 15 s.
    EXPECT_EQ(s.clock.waits(), (std::vector<Duration>{seconds(3), seconds(4), seconds(5), seconds(6)}));
  }
}

TEST(Login, RevokesThePreviousTokenOnlyWhenItIsAnotherUsableOneForTheProfileServer) {
  struct Case {
    const char* name;
    const char* previous;
    bool loadFails;
    const char* apiUrlVariable;
    const char* overrideToken;
    bool revokes;
  };
  // A revoke is sent only for a stored token that passes the shape check, differs from the new
  // one, was loaded without error, and belongs to a profile URL rather than QUELLMARCH_API_URL.
  // The override token is ignored here.
  const Case cases[] = {
      {"another usable token", "qmt_old_token", false, "", "", true},
      {"a token in the override map plays no part", "qmt_old_token", false, "", "qmt_override_token", true},
      {"the same token", "qmt_new_token", false, "", "", false},
      {"a token that fails the shape check", "Bearer qmt_old_token", false, "", "", false},
      {"no token", "", false, "", "", false},
      {"the store gave an error", "qmt_old_token", true, "", "", false},
      {"the API URL came from the environment", "qmt_old_token", false, "http://api.test", "", false},
  };
  for (const Case& c : cases) {
    SignInFixture s;
    s.store.token = c.previous;
    // A queued load result takes the place of the stored token for the first load.
    if (c.loadFails) s.store.loads.emplace_back(Error::make("keychain locked"));
    s.env["QUELLMARCH_API_URL"] = c.apiUrlVariable;
    s.env["QUELLMARCH_ACCESS_TOKEN"] = c.overrideToken;
    s.http->answer(200, kDeviceAnswer);
    s.http->answer(200, kTokenAnswer);
    // A failed revocation is no failure of the sign-in.
    if (c.revokes) s.http->answer(500, R"({"ok":false,"error":{"code":"SERVER_ERROR","message":"Down."}})");

    EXPECT_EQ(s.run({"login", "--json"}), 0) << c.name;
    EXPECT_EQ(s.out.str(), envelopeLine(true, kLoginData, "quellmarch login", "null")) << c.name;
    // Two requests, device and one poll, plus the revoke when one is expected.
    ASSERT_EQ(s.http->requests.size(), c.revokes ? 3u : 2u) << c.name;
    if (c.revokes) {
      const HttpRequest& revoke = s.http->requests[2];
      EXPECT_EQ(revoke.url, "http://api.test/api/cli/auth/revoke") << c.name;
      EXPECT_EQ(revoke.body, "{}") << c.name;
      // The revoke is authorised with the old token, not the new one.
      EXPECT_EQ(revoke.headers, (HttpHeaders{{"Content-Type", "application/json"},
                                             {"Authorization", "Bearer qmt_old_token"}}))
          << c.name;
    }
    EXPECT_EQ(s.store.saved, std::vector<std::string>{"qmt_new_token"}) << c.name;
  }
}

TEST(Login, ChecksThatTheNewTokenWasKept) {
  struct Case {
    const char* name;
    bool saveFails;
    bool readBack;
    Result<std::string> readBackResult;
    const char* message;
  };
  const Case cases[] = {
      {"save fails", true, false, {}, "Failed to save CLI authentication securely."},
      {"reading back fails", false, true, Error::make("keychain locked"), "Failed to verify saved CLI authentication."},
      {"another token read back", false, true, std::string("qmt_other_token"),
       "Failed to verify saved CLI authentication."},
  };
  for (const Case& c : cases) {
    SignInFixture s;
    if (c.saveFails) s.store.saveError = Error::make("security: write failed");
    // The first queued load answers the lookup of an earlier token with empty, so no revoke is
    // sent. The second, when given, answers the read-back after the save.
    s.store.loads.emplace_back(std::string());  // no previous token
    if (c.readBack) s.store.loads.push_back(c.readBackResult);
    s.http->answer(200, kDeviceAnswer);
    s.http->answer(200, kTokenAnswer);

    EXPECT_EQ(s.run({"login", "--json"}), 1) << c.name;
    EXPECT_EQ(s.out.str(), loginFailureLine("SERVER_ERROR", c.message)) << c.name;
    // The save was attempted in every case, including the one whose save failed.
    EXPECT_EQ(s.store.saved, std::vector<std::string>{"qmt_new_token"}) << c.name;
  }
}

TEST(Login, FailsBeforeAnyRequestWithoutAStoreOrADeviceIdentity) {
  {
    SCOPED_TRACE("no token store");
    SignInFixture s;
    // Without a store the run fails at once, before any device request.
    EXPECT_EQ(s.runWithoutStore({"login", "--json"}), 1);
    EXPECT_EQ(s.out.str(), loginFailureLine("SERVER_ERROR", "Secure token storage is unavailable."));
  }
  {
    SCOPED_TRACE("the new device identity cannot be saved");
    SignInFixture s;
    // A regular file where the profile's directory should be.
    s.env["QUELLMARCH_CONFIG_FILE"] = s.dir.write("blocker", "") + "/quellmarch/config.json";
    EXPECT_EQ(s.run({"login"}), 1);
    // The device identity is prepared before the store is read and before any request, so both
    // stay untouched.
    EXPECT_EQ(s.out.str(), "Error: Failed to prepare CLI device identity.\n");
    EXPECT_EQ(s.store.loadCalls, 0);
    EXPECT_TRUE(s.http->requests.empty());
  }
}

}  // namespace
}  // namespace quellmarch
