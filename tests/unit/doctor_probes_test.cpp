/*
 * Tests the doctor command's probes against a fake HTTP client installed for each test and a clock
 * that does not move. configInvalid judges the configuration without any request, and
 * doctorNetworkReachable sends one HEAD. checkDoctorUpdate fetches the CLI manifest and compares
 * its version, and doctorValidateToken asks the me endpoint whether the token is refused. Each
 * request probe trims trailing slashes from the API URL before building its target and sets a
 * deadline that expectDeadline reads through the still clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "auth/auth_errors.h"
#include "diagnostics/doctor_probes.h"
#include "diagnostics/doctor_update_check.h"
#include "support/fakes.h"
#include "support/sign_in_fakes.h"

namespace quellmarch::test {
namespace {

// Builds a valid local config; tests then swap in another URL or change single fields.
Config localConfig(std::string url) {
  Config config;
  config.apiUrl = std::move(url);
  config.apiUrlSource = "env-profile";
  config.environment = "local";
  config.tokenNamespace = "local";
  return config;
}

/// The request's deadline lies exactly `limit` ahead: the fixture's clock
/// stands still, so no time passes between the request and this look.
void expectDeadline(const HttpRequest& request, std::chrono::seconds limit) {
  const auto remaining = request.context.remaining();
  ASSERT_TRUE(remaining.has_value());
  EXPECT_EQ(*remaining, limit);
}

// Members are built in declaration order, so http_ exists before swap_ installs it as the client,
// and the swap lasts the whole test.
class DoctorChecks : public ::testing::Test {
 protected:
  FakeClock clock_;
  std::shared_ptr<FakeHttpDoer> http_ = std::make_shared<FakeHttpDoer>();
  ScopedHttpClient swap_{http_};
};

// A config is valid only with an http or https URL, an environment of exactly "local" or "online",
// and a token namespace of exactly one of those too. The online row with another host shows no
// host is tied to an environment.
TEST_F(DoctorChecks, ConfigInvalid) {
  struct Case {
    std::string url, environment, tokenNamespace;
    bool invalid;
  };
  const Case cases[] = {
      {"http://127.0.0.1:3000", "local", "local", false},
      {"https://quellmarch.example", "online", "online", false},
      {"https://elsewhere.test/api", "online", "online", false},  // only the generic URL rule applies
      {"", "local", "local", true},
      {"ftp://127.0.0.1", "local", "local", true},
      {"127.0.0.1:3000", "local", "local", true},
      {"http://127.0.0.1:3000", "Local", "local", true},
      {"http://127.0.0.1:3000", "local", "staging", true},
  };
  for (const Case& c : cases) {
    Config config = localConfig(c.url);
    config.environment = c.environment;
    config.tokenNamespace = c.tokenNamespace;
    EXPECT_EQ(configInvalid(config), c.invalid) << c.url << " " << c.environment << " " << c.tokenNamespace;
  }
  // configInvalid never touches the network.
  EXPECT_TRUE(http_->requests.empty());
}

// Any HTTP answer, even a 503, counts as reachable; only a transport failure does not. The first
// request shows the trailing slashes cut from "/base//" and a two-second deadline with no headers
// or body.
TEST_F(DoctorChecks, ReachabilityIsOneBareHeadOnTheTrimmedURL) {
  http_->answer(503, "");
  EXPECT_TRUE(doctorNetworkReachable(localConfig("http://127.0.0.1:3000/base//")));
  http_->fail("connection refused");
  EXPECT_FALSE(doctorNetworkReachable(localConfig("http://127.0.0.1:3000")));

  ASSERT_EQ(http_->requests.size(), 2u);
  const HttpRequest& head = http_->requests[0];
  EXPECT_EQ(head.method, "HEAD");
  EXPECT_EQ(head.url, "http://127.0.0.1:3000/base");
  EXPECT_TRUE(head.headers.empty());
  EXPECT_EQ(head.body, "");
  expectDeadline(head, std::chrono::seconds(2));
}

TEST_F(DoctorChecks, ReachabilitySendsNothingForAnUnusableURL) {
  for (const char* url : {"", "ftp://127.0.0.1", "http://", "mailto:someone@quellmarch.example"}) {
    EXPECT_FALSE(doctorNetworkReachable(localConfig(url))) << url;
  }
  EXPECT_TRUE(http_->requests.empty());
}

TEST_F(DoctorChecks, UpdateCheckReadsTheManifest) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string latest;
    std::string checkStatus;
    bool available;
  };
  const Case cases[] = {
      {"newer with v", 200, R"({"cli_version":"v0.3.0"})", "v0.3.0", "ok", true},
      {"same, blanks around", 200, "{\"cli_version\":\" 0.2.17\\t\"}", "0.2.17", "ok", false},
      {"newer pre-release", 200, R"({"cli_version":"0.2.18-rc.1"})", "0.2.18-rc.1", "ok", true},
      {"same pre-release", 200, R"({"cli_version":"0.2.17-rc.1"})", "0.2.17-rc.1", "ok", false},
      {"build suffix reads as 0.0.0", 200, R"({"cli_version":"0.3.0+build"})", "0.3.0+build", "ok", false},
      {"other members ignored, 2xx", 204, R"({"channel":7,"cli_version":"1.0.0","notes":[1]})", "1.0.0", "ok",
       true},
      {"member name in another case", 200, R"({"CLI_Version":"0.2.18"})", "0.2.18", "ok", true},
      {"a later match wins, whatever its case", 200, R"({"cli_version":"9.9.9","CLI_VERSION":"0.0.1"})", "0.0.1", "ok",
       false},
      {"a later exact match wins", 200, R"({"CLI_VERSION":"0.0.1","cli_version":"9.9.9"})", "9.9.9", "ok", true},
      {"a later null leaves the earlier match", 200, R"({"cli_version":"0.3.0","Cli_Version":null})", "0.3.0", "ok",
       true},
      {"a later match that is not text", 200, R"({"cli_version":"0.3.0","CLI_VERSION":3})", "", "unavailable", false},
      {"only the first value counts", 200, R"({"cli_version":"0.2.18"} {"cli_version":"0.1.0"} junk)", "0.2.18",
       "ok", true},
      {"not found", 404, R"({"cli_version":"0.3.0"})", "", "unavailable", false},
      {"redirect status", 302, R"({"cli_version":"0.3.0"})", "", "unavailable", false},
      {"not JSON", 200, "<html>manifest</html>", "", "unavailable", false},
      {"empty body", 200, "", "", "unavailable", false},
      {"empty version", 200, R"({"cli_version":""})", "", "unavailable", false},
      {"blank version", 200, R"({"cli_version":" \u00a0 "})", "", "unavailable", false},
      {"numeric version", 200, R"({"cli_version":0.3})", "", "unavailable", false},
      {"null version", 200, R"({"cli_version":null})", "", "unavailable", false},
      {"missing version", 200, R"({"version":"0.3.0"})", "", "unavailable", false},
      {"top-level list", 200, R"(["0.3.0"])", "", "unavailable", false},
      {"top-level null", 200, "null", "", "unavailable", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_->answer(c.status, c.body);
    const DoctorUpdateStatus s = checkDoctorUpdate(localConfig("http://127.0.0.1:3000"));
    EXPECT_EQ(s.latestVersion, c.latest);
    EXPECT_EQ(s.checkStatus, c.checkStatus);
    EXPECT_EQ(s.available, c.available);
    // recommended and the update command follow available exactly, and the manifest URL is
    // reported even when the check fails.
    EXPECT_EQ(s.recommended, c.available);
    EXPECT_EQ(s.command, c.available ? "quellmarch update" : "");
    EXPECT_EQ(s.manifestUrl, "http://127.0.0.1:3000/downloads/cli/manifest.json");
  }
}

// A transport failure or an error while reading the body makes the check unavailable, even when
// the body already holds a valid manifest.
TEST_F(DoctorChecks, UpdateCheckRequestAndTransportFailures) {
  http_->fail("timeout");
  DoctorUpdateStatus s = checkDoctorUpdate(localConfig("http://127.0.0.1:3000/api///"));
  EXPECT_EQ(s.checkStatus, "unavailable");
  EXPECT_EQ(s.manifestUrl, "http://127.0.0.1:3000/api/downloads/cli/manifest.json");

  HttpResponse cutShort;  // the status line arrived, the body did not
  cutShort.status = 200;
  cutShort.body = R"({"cli_version":"0.3.0"})";
  cutShort.bodyError = Error::make("deadline exceeded while reading body");
  http_->answers.emplace_back(cutShort);
  s = checkDoctorUpdate(localConfig("http://127.0.0.1:3000"));
  EXPECT_EQ(s.checkStatus, "unavailable");
  EXPECT_EQ(s.latestVersion, "");

  // The failed first request is still recorded. It shows the manifest path joined after "/api"
  // once the trailing slashes are cut, with no headers and a two-second deadline.
  ASSERT_EQ(http_->requests.size(), 2u);
  const HttpRequest& get = http_->requests[0];
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.url, "http://127.0.0.1:3000/api/downloads/cli/manifest.json");
  EXPECT_TRUE(get.headers.empty());
  expectDeadline(get, std::chrono::seconds(2));
}

// Only refusals are errors: 401 and 403 whatever the body, or, at any status, a well-typed
// envelope whose error code is exactly AUTH_EXPIRED or AUTH_REQUIRED. Other statuses, lower-case
// codes and an envelope whose ok is not a boolean all count as no error.
TEST_F(DoctorChecks, TokenCheckJudgesOnlyRefusals) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    Error expected;
  };
  const std::string okEnvelope = R"({"ok":true,"data":{"user":"a"},"meta":{"command":"me"},"error":null})";
  const Case cases[] = {
      {"accepted", 200, okEnvelope, {}},
      {"401 without JSON", 401, "Unauthorized", kErrTokenInvalidOrExpired},
      {"403 with an envelope", 403, R"({"ok":false,"error":{"code":"FORBIDDEN","message":"no"}})",
       kErrTokenInvalidOrExpired},
      {"200 saying AUTH_EXPIRED", 200, R"({"ok":false,"error":{"code":"AUTH_EXPIRED","message":"expired"}})",
       kErrTokenInvalidOrExpired},
      {"400 saying AUTH_REQUIRED", 400, R"({"ok":false,"error":{"code":"AUTH_REQUIRED","message":"sign in"}})",
       kErrTokenInvalidOrExpired},
      {"code differs in case", 200, R"({"ok":false,"error":{"code":"auth_expired","message":"x"}})", {}},
      {"500 with HTML", 500, "<html><body>Internal Server Error</body></html>", {}},
      {"404 with another code", 404, R"({"ok":false,"error":{"code":"NOT_FOUND","message":"gone"}})", {}},
      {"wrong-typed envelope", 200, R"({"ok":"yes","error":{"code":"AUTH_EXPIRED"}})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_->answer(c.status, c.body);
    const Error got = doctorValidateToken(localConfig("http://127.0.0.1:3000/"), "tok-abc");
    if (c.expected.failed()) {
      EXPECT_TRUE(got.is(c.expected)) << got.text();
    } else {
      EXPECT_FALSE(got.failed()) << got.text();
    }
  }
  ASSERT_FALSE(http_->requests.empty());
  // The first request shows the /api/cli/me path after the trailing slash is cut and the token in
  // a Bearer header. Its five-second deadline is longer than the two seconds the other probes use.
  const HttpRequest& me = http_->requests.front();
  EXPECT_EQ(me.method, "GET");
  EXPECT_EQ(me.url, "http://127.0.0.1:3000/api/cli/me");
  EXPECT_EQ(me.headers, (HttpHeaders{{"Authorization", "Bearer tok-abc"}}));
  expectDeadline(me, std::chrono::seconds(5));
}

// A malformed token or an unusable URL is refused before any request is sent. A transport failure
// becomes kErrNetworkUnreachable, and a 401 stays a refusal even when its body could not be read.
TEST_F(DoctorChecks, TokenCheckFailuresBeforeAndDuringSending) {
  EXPECT_TRUE(doctorValidateToken(localConfig("http://127.0.0.1:3000"), "bearer tok").is(kErrTokenEmptyOrMalformed));
  EXPECT_TRUE(doctorValidateToken(localConfig("http://127.0.0.1:3000"), "").is(kErrTokenEmptyOrMalformed));
  EXPECT_TRUE(doctorValidateToken(localConfig("ftp://127.0.0.1"), "tok").is(kErrConfigInvalid));
  EXPECT_TRUE(doctorValidateToken(localConfig(""), "tok").is(kErrConfigInvalid));
  EXPECT_TRUE(http_->requests.empty());

  http_->fail("deadline exceeded");
  EXPECT_TRUE(doctorValidateToken(localConfig("http://127.0.0.1:3000"), "tok").is(kErrNetworkUnreachable));

  HttpResponse cutShort;  // a refusal whose body could not be read is still a refusal
  cutShort.status = 401;
  cutShort.bodyError = Error::make("connection reset");
  http_->answers.emplace_back(cutShort);
  EXPECT_TRUE(doctorValidateToken(localConfig("http://127.0.0.1:3000"), "tok").is(kErrTokenInvalidOrExpired));
}

}  // namespace
}  // namespace quellmarch::test
