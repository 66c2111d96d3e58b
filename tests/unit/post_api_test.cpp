/*
 * Exercises the shared POST path of the sign-in calls through revokeAccessToken,
 * pollDeviceAuthorization and createDeviceAuthorization. The calls run first against FakeHttpDoer
 * and FailingDoer, then against a libcurl client talking to a loopback fake server. The tests
 * cover how an answer's envelope, error record and data become a SignInResult, and the exact
 * request sent. They also cover how a failed send is classed as unreachable or timed out by asking
 * the Context, and that an unparseable or non-HTTP endpoint is refused before any send. The rest
 * covers integer-only parsing of device authorization numbers and how pollingInterval chooses and
 * saturates its wait.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "fake_api/fake_api_server.h"
#include "sign_in/device_authorization.h"
#include "support/curl_client_fixture.h"
#include "support/fakes.h"
#include "support/sign_in_fakes.h"

namespace quellmarch {
namespace {

using test::FakeAnswer;
using test::FakeHttpDoer;

Config configFor(const std::string& apiUrl) {
  Config config;
  config.apiUrl = apiUrl;
  return config;
}

// One row of the answer table: the status and body the fake returns, the revoked value expected in
// result.value, and the expected error fields.
struct AnswerCase {
  const char* name;
  int status;
  const char* body;
  bool revoked;
  // Empty code: success.
  const char* code;
  const char* message;
  const char* nextAction;
};

// Member names match regardless of case and the later duplicate wins. Unknown members such as
// instructions are ignored whatever their type, and text after the first JSON value is ignored. A
// body that is not an object, or whose ok, meta or error has the wrong type, is an invalid
// response. A valid envelope with ok false or a failing status returns its error record, or the
// generic error when the record is absent or null. Data of the wrong shape is invalid data.
TEST(PostApi, ReadsTheAnswerByItsRules) {
  const AnswerCase cases[] = {
      {"data decoded", 200, R"({"ok":true,"data":{"revoked":true}})", true, "", "", ""},
      {"names matched ignoring case", 200, R"({"OK":true,"Data":{"REVOKED":true}})", true, "", "", ""},
      {"a later member overrides an earlier one", 200, R"({"ok":true,"data":{"Revoked":false,"revoked":true}})", true,
       "", "", ""},
      // The sign-in envelope has no instructions: the member is unknown there.
      {"instructions of any type dropped", 200, R"({"ok":true,"instructions":5,"data":{"revoked":true}})", true, "",
       "", ""},
      {"instructions in another case dropped", 200, R"({"Instructions":[],"ok":true,"data":{"revoked":true}})",
       true, "", "", ""},
      {"only the first JSON value read", 200, R"({"ok":true,"data":{"revoked":true}} trailing {"ok":false)", true,
       "", "", ""},
      {"null data succeeds empty", 200, R"({"ok":true,"data":null})", false, "", "", ""},
      {"missing data succeeds empty", 200, R"({"ok":true,"meta":{"command":"x","request_id":"r1"}})", false, "",
       "", ""},
      {"server error record returned whole", 401,
       R"({"ok":false,"error":{"code":"AUTH_REQUIRED","message":"Token revoked.","next_action":"Sign in again."}})",
       false, "AUTH_REQUIRED", "Token revoked.", "Sign in again."},
      {"server error record wins over ok true on a failing status", 409,
       R"({"ok":true,"error":{"code":"CONFLICT","message":"Busy."}})", false, "CONFLICT", "Busy.", ""},
      {"ok false without error record", 200, R"({"ok":false,"data":{"revoked":true}})", false, "SERVER_ERROR",
       "Quellmarch CLI API returned an error.", ""},
      {"ok true on a failing status without error record", 404, R"({"ok":true})", false, "SERVER_ERROR",
       "Quellmarch CLI API returned an error.", ""},
      {"null error record", 200, R"({"ok":false,"error":null})", false, "SERVER_ERROR",
       "Quellmarch CLI API returned an error.", ""},
      {"top-level null", 200, "null", false, "SERVER_ERROR", "Quellmarch CLI API returned an error.", ""},
      {"not JSON on a failing status", 500, "<html>Bad gateway</html>", false, "SERVER_ERROR",
       "Invalid response from Quellmarch CLI API.", ""},
      {"empty body", 204, "", false, "SERVER_ERROR", "Invalid response from Quellmarch CLI API.", ""},
      {"array at the top", 200, R"([{"ok":true}])", false, "SERVER_ERROR",
       "Invalid response from Quellmarch CLI API.", ""},
      {"ok of the wrong type", 200, R"({"ok":"true"})", false, "SERVER_ERROR",
       "Invalid response from Quellmarch CLI API.", ""},
      {"meta of the wrong type", 200, R"({"ok":true,"meta":{"truncated":"no"},"data":{"revoked":true}})", false,
       "SERVER_ERROR", "Invalid response from Quellmarch CLI API.", ""},
      {"error of the wrong type", 400, R"({"ok":false,"error":"denied"})", false, "SERVER_ERROR",
       "Invalid response from Quellmarch CLI API.", ""},
      {"data of the wrong type", 200, R"({"ok":true,"data":"revoked"})", false, "SERVER_ERROR",
       "Invalid data from Quellmarch CLI API.", ""},
      {"data member of the wrong type", 200, R"({"ok":true,"data":{"revoked":"yes"}})", false, "SERVER_ERROR",
       "Invalid data from Quellmarch CLI API.", ""},
      {"data as a list", 200, R"({"ok":true,"data":[true]})", false, "SERVER_ERROR",
       "Invalid data from Quellmarch CLI API.", ""},
  };
  for (const AnswerCase& c : cases) {
    FakeHttpDoer http;
    http.answer(c.status, c.body);
    const SignInResult<bool> result =
        revokeAccessToken(Context::background(), configFor("http://api.test//"), http, "qmt_old_token");
    // result.value is checked on failures too and must stay false, even when the body's data said
    // revoked.
    EXPECT_EQ(result.value, c.revoked) << c.name;
    if (std::string(c.code).empty()) {
      EXPECT_FALSE(result.error.failed()) << c.name << ": " << result.error->message;
      continue;
    }
    ASSERT_TRUE(result.error.failed()) << c.name;
    EXPECT_EQ(result.error->code, c.code) << c.name;
    EXPECT_EQ(result.error->message, c.message) << c.name;
    EXPECT_EQ(result.error->nextAction, c.nextAction) << c.name;
  }
}

TEST(PostApi, SendsCompactJsonWithItsTwoHeaders) {
  FakeHttpDoer http;
  http.answer(200, R"({"ok":true,"data":{"revoked":true}})");
  revokeAccessToken(Context::background(), configFor("http://api.test/"), http, "qmt_old_token");

  // Exactly one request is sent. The body is the bare "{}", the path joins the trailing-slash base
  // without a doubled slash, and the headers are compared whole, so any extra header fails.
  ASSERT_EQ(http.requests.size(), 1u);
  const HttpRequest& request = http.requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "http://api.test/api/cli/auth/revoke");
  EXPECT_EQ(request.body, "{}");
  const HttpHeaders expected{{"Content-Type", "application/json"}, {"Authorization", "Bearer qmt_old_token"}};
  EXPECT_EQ(request.headers, expected);
}

TEST(PostApi, EscapesHtmlCharactersInTheBody) {
  FakeHttpDoer http;
  http.answer(200, R"({"ok":true,"data":{"access_token":"qmt_new_token"}})");
  DeviceResponse device;
  device.deviceCode = "a<b&c>";
  device.deviceSecret = "</script>&amp;";
  const SignInResult<TokenResponse> result =
      pollDeviceAuthorization(Context::background(), configFor("http://api.test"), http, device);
  EXPECT_FALSE(result.error.failed());
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].body,
            R"({"device_code":"a\u003cb\u0026c\u003e","device_secret":"\u003c/script\u003e\u0026amp;"})");
}

// The fake supplies a complete, valid body along with a bodyError, and the read error decides: the
// answer is invalid rather than revoked.
TEST(PostApi, ReadsABodyThatFailedMidwayAsAnInvalidAnswer) {
  FakeHttpDoer http;
  HttpResponse response;
  response.status = 200;
  response.body = R"({"ok":true,"data":{"revoked":true}})";
  response.bodyError = Error::make("connection reset while reading");
  http.answers.emplace_back(response);
  const SignInResult<bool> result =
      revokeAccessToken(Context::background(), configFor("http://api.test"), http, "qmt_old_token");
  ASSERT_TRUE(result.error.failed());
  EXPECT_EQ(result.error->message, "Invalid response from Quellmarch CLI API.");
}

TEST(PostApi, ReadsAnAnswerTooLargeForMemoryAsAnInvalidAnswer) {
  FakeHttpDoer http;
  http.answers.push_back(test::outOfMemoryAnswer());
  const SignInResult<bool> result =
      revokeAccessToken(Context::background(), configFor("http://api.test"), http, "qmt_old_token");
  ASSERT_TRUE(result.error.failed());
  EXPECT_EQ(result.error->code, "SERVER_ERROR");
  EXPECT_EQ(result.error->message, "Invalid response from Quellmarch CLI API.");
}

/// Fails every send; the clock may move on during it, as when a deadline
/// passes while the request is on its way.
class FailingDoer : public HttpDoer {
 public:
  FailingDoer(test::FakeClock& clock, Duration during, Error error) : clock_(clock), during_(during), error_(error) {}
  // Counts the send, moves the shared clock by during_, then fails, so the caller inspects its
  // context after the time the send took.
  Result<HttpResponse> doRequest(const HttpRequest&) override {
    ++sends;
    clock_.advance(during_);
    return error_;
  }
  // Lets a test tell whether the context stopped the request before it went out.
  int sends = 0;

 private:
  // Held by reference, so the clock must outlive the doer; in each loop iteration both are locals
  // declared clock first.
  test::FakeClock& clock_;
  Duration during_;
  Error error_;
};

// With a 10 s timeout, a send that fails after 1 s is unreachable, even when its own error wraps
// kErrDeadlineExceeded, since only the context's deadline counts. A send taking 11 s passes the
// deadline and becomes AUTH_EXPIRED. A zero timeout is already spent, so nothing is sent.
TEST(PostApi, AsksTheContextWhetherAFailedSendTimedOut) {
  struct Case {
    const char* name;
    Duration timeout;
    Duration sendTakes;
    Error sendError;
    int sends;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"send fails in time", std::chrono::seconds(10), std::chrono::seconds(1), Error::make("connection refused"), 1,
       "NETWORK_UNREACHABLE", "Quellmarch API is not reachable."},
      {"send error names a deadline the context does not have", std::chrono::seconds(10), std::chrono::seconds(1),
       Error::wrap(kErrDeadlineExceeded, "dial: context deadline exceeded"), 1, "NETWORK_UNREACHABLE",
       "Quellmarch API is not reachable."},
      {"deadline passes during the send", std::chrono::seconds(10), std::chrono::seconds(11),
       Error::make("connection reset"), 1, "AUTH_EXPIRED", "CLI authorization timed out."},
      {"deadline already passed: nothing is sent", std::chrono::seconds(0), std::chrono::seconds(0),
       Error::make("unused"), 0, "AUTH_EXPIRED", "CLI authorization timed out."},
  };
  for (const Case& c : cases) {
    // The expected codes rely on the context measuring its deadline on this clock, which the doer
    // advances.
    test::FakeClock clock;
    FailingDoer http(clock, c.sendTakes, c.sendError);
    const Context ctx = Context::withTimeout(Context::background(), c.timeout);
    const SignInResult<bool> result = revokeAccessToken(ctx, configFor("http://api.test"), http, "qmt_old_token");
    EXPECT_EQ(http.sends, c.sends) << c.name;
    ASSERT_TRUE(result.error.failed()) << c.name;
    EXPECT_EQ(result.error->code, c.code) << c.name;
    EXPECT_EQ(result.error->message, c.message) << c.name;
  }
}

TEST(PostApi, RefusesAnEndpointThatDoesNotParse) {
  // Each URL fails to parse, either through a space in the host or letters after the port, so the
  // doer receives nothing and the error is a build failure, not a network one.
  for (const std::string apiUrl : {"http://api test", "http://127.0.0.1:5000x", "https://quellmarch.example:443evil"}) {
    FakeHttpDoer http;
    const SignInResult<bool> result =
        revokeAccessToken(Context::background(), configFor(apiUrl), http, "qmt_old_token");
    EXPECT_TRUE(http.requests.empty()) << apiUrl;
    ASSERT_TRUE(result.error.failed()) << apiUrl;
    EXPECT_EQ(result.error->code, "SERVER_ERROR") << apiUrl;
    EXPECT_EQ(result.error->message, "Failed to build CLI API request.") << apiUrl;
  }
}

// The platform client against the loopback stand-in: what reaches postApi
// from the client decides its answer.
class PostApiOverHttp : public test::CurlClientFixture {
 protected:
  // Sends through the fixture's real client_ instead of a fake, so URL handling and timing come
  // from libcurl.
  SignInResult<bool> revoke(const Context& ctx, const std::string& apiUrl) {
    return revokeAccessToken(ctx, configFor(apiUrl), *client_, "qmt_old_token");
  }
  std::string port() const { return std::to_string(server_.port()); }
};

TEST_F(PostApiOverHttp, SendsTheTokenOnlyToHttpAndHttpsUrls) {
  // These parse as URL references, but libcurl would guess "http://" for them.
  for (const std::string& apiUrl : {"localhost:" + port(), "//127.0.0.1:" + port()}) {
    const SignInResult<bool> result = revoke(Context::background(), apiUrl);
    ASSERT_TRUE(result.error.failed()) << apiUrl;
    EXPECT_EQ(result.error->code, "NETWORK_UNREACHABLE") << apiUrl;
    EXPECT_EQ(result.error->message, "Quellmarch API is not reachable.") << apiUrl;
  }
  // Beyond the error, the server must have recorded no request, so the token never left the
  // process.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(PostApiOverHttp, DeadlineBeforeTheAnswerIsATimeOut) {
  // The context's clock stands still, so libcurl's own timer ends the send
  // before the context has seen its deadline.
  test::FakeClock clock;
  FakeAnswer late = test::reply(200, R"({"ok":true,"data":{"revoked":true}})");
  // The 20 second delay far exceeds the 30 ms timeout, so the send ends before any answer arrives.
  // AUTH_EXPIRED is expected even though the context's clock has not moved.
  late.delay = std::chrono::seconds(20);
  server_.answer("POST", "/api/cli/auth/revoke", late);

  const SignInResult<bool> result =
      revoke(Context::withTimeout(Context::background(), std::chrono::milliseconds(30)), server_.url());

  ASSERT_TRUE(result.error.failed());
  EXPECT_EQ(result.error->code, "AUTH_EXPIRED");
  EXPECT_EQ(result.error->message, "CLI authorization timed out.");
}

TEST_F(PostApiOverHttp, DeadlineWhileReadingTheBodyIsAnInvalidAnswer) {
  test::FakeClock clock;
  FakeAnswer stalling = test::reply(200, R"({"ok":true,"data":{"revoked":true}})");
  // The server sends 10 body bytes, stalls and runs onStalled, which moves the clock two hours
  // past the one-hour deadline. Because the status already arrived, the broken read counts as an
  // invalid response rather than a timeout.
  stalling.stallAfterBodyBytes = 10;
  stalling.onStalled = [&clock] { clock.advance(std::chrono::hours(2)); };
  server_.answer("POST", "/api/cli/auth/revoke", stalling);

  const SignInResult<bool> result =
      revoke(Context::withTimeout(Context::background(), std::chrono::hours(1)), server_.url());

  ASSERT_TRUE(result.error.failed());
  EXPECT_EQ(result.error->code, "SERVER_ERROR");
  EXPECT_EQ(result.error->message, "Invalid response from Quellmarch CLI API.");
}

// Numbers must be JSON integers that fit in int64. The maximum 9223372036854775807 is accepted and
// one more is refused; negatives are kept as is. 2.5, 7.0, 7e0, -0.0, a string and a bool are
// refused as invalid data. A null interval followed by "Interval":4 yields 4, because the later
// match wins.
TEST(DeviceAuthorization, TakesWholeNumbersOnly) {
  struct Case {
    const char* data;
    std::int64_t interval;
    bool fits;
  };
  const Case cases[] = {
      {R"({"interval":7,"expires_in":900})", 7, true},
      {R"({"interval":-3})", -3, true},
      {R"({"interval":9223372036854775807})", 9223372036854775807, true},
      {R"({"interval":null,"Interval":4})", 4, true},
      {R"({"interval":9223372036854775808})", 0, false},
      {R"({"interval":2.5})", 0, false},
      // Whole in value, but not written as an integer.
      {R"({"interval":7.0})", 0, false},
      {R"({"interval":7e0})", 0, false},
      {R"({"expires_in":-0.0})", 0, false},
      {R"({"interval":"5"})", 0, false},
      {R"({"expires_in":true})", 0, false},
  };
  for (const Case& c : cases) {
    FakeHttpDoer http;
    // Each fragment becomes the data member of a successful envelope.
    http.answer(200, std::string(R"({"ok":true,"data":)") + c.data + "}");
    const SignInResult<DeviceResponse> result =
        createDeviceAuthorization(Context::background(), configFor("http://api.test"), http, "qlmx_device");
    if (c.fits) {
      EXPECT_FALSE(result.error.failed()) << c.data;
      EXPECT_EQ(result.value.interval, c.interval) << c.data;
    } else {
      ASSERT_TRUE(result.error.failed()) << c.data;
      EXPECT_EQ(result.error->message, "Invalid data from Quellmarch CLI API.") << c.data;
    }
  }
}

// A positive server interval is used in seconds, and zero or a negative value falls back to 5
// seconds. A positive override replaces it, a negative override is ignored, and a value too large
// for the duration yields Duration::max().
TEST(PollingInterval, TakesTheServersSecondsUnlessOverridden) {
  using std::chrono::seconds;
  EXPECT_EQ(pollingInterval(3, Duration::zero()), seconds(3));
  EXPECT_EQ(pollingInterval(0, Duration::zero()), seconds(5));
  EXPECT_EQ(pollingInterval(-2, Duration::zero()), seconds(5));
  EXPECT_EQ(pollingInterval(30, seconds(1)), seconds(1));
  EXPECT_EQ(pollingInterval(0, seconds(2)), seconds(2));
  EXPECT_EQ(pollingInterval(30, seconds(-2)), seconds(30));
  EXPECT_EQ(pollingInterval(9223372036854775807, Duration::zero()), Duration::max());
  // The longest wait a duration holds in whole seconds is still that wait.
  EXPECT_EQ(pollingInterval(9223372036, Duration::zero()), seconds(9223372036));
  // One second more no longer fits, so the result is Duration::max().
  EXPECT_EQ(pollingInterval(9223372037, Duration::zero()), Duration::max());
}

}  // namespace
}  // namespace quellmarch
