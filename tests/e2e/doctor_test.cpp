// `doctor` and `doctor --json` through the built program: the keychain
// stand-in first on PATH and the loopback API stand-in reached through the
// profile file (or, where the row is about it, through QUELLMARCH_API_URL).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_api/fake_api_server.h"
#include "support/doctor_next_actions.h"
#include "support/expected_envelopes.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// The hint as it appears inside the JSON envelope, with its quotes backslash-escaped; the
// plain-text doctor output further down prints the same words with bare quotes.
constexpr const char* kLocalHint =
    "macOS Keychain service \\\"Quellmarch CLI (local)\\\" account \\\"access-token\\\"; Windows Credential Manager "
    "target \\\"Quellmarch CLI:local\\\". Do not run commands that print the token.";

// runDoctorJson checks that this value never appears on stdout.
constexpr const char* kToken = "tok-doctor-e2e";
// The keychain log line for a lookup of the local item; kReadCall is the same lookup with -w
// added. Both end in a newline so that concatenations match the log line by line.
const std::string kProbeCall =
    R"j({"args":["find-generic-password","-s","Quellmarch CLI (local)","-a","access-token"]})j" "\n";
const std::string kReadCall =
    R"j({"args":["find-generic-password","-s","Quellmarch CLI (local)","-a","access-token","-w"]})j" "\n";

/// Every "{URL}" in `text` replaced by `url`.
std::string withUrl(std::string text, const std::string& url) {
  for (std::size_t at = text.find("{URL}"); at != std::string::npos; at = text.find("{URL}", at + url.size())) {
    // 5 is the length of "{URL}".
    text.replace(at, 5, url);
  }
  return text;
}

// Builds a canned answer with a single Content-Type header, JSON unless the caller names another
// type.
FakeAnswer reply(int status, std::string body, std::string contentType = "application/json") {
  FakeAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.headers = {{"Content-Type", std::move(contentType)}};
  return answer;
}

/// The "data" member of a doctor envelope.
std::string dataOf(const std::string& line) {
  // Cuts between `"data":` (7 characters) and the last occurrence of the fixed doctor meta tail. A
  // line that lacks either marker yields a marker string instead, so the comparison fails with the
  // whole line shown.
  const std::size_t begin = line.find(R"("data":)");
  const std::size_t end = line.rfind(R"(,"meta":{"command":"quellmarch doctor","truncated":false},"error":null})");
  if (begin == std::string::npos || end == std::string::npos) return "<not a doctor envelope: " + line + ">";
  return line.substr(begin + 7, end - begin - 7);
}

class DoctorEndToEnd : public ::testing::Test {
 protected:
  // Only server_ starts here; closed_ is started on demand by silentUrl.
  void SetUp() override { ASSERT_TRUE(server_.start()); }

  /// The client's environment: the local profile holding `profileUrl`, and a
  /// keychain with `storedToken` as the local item (none when empty).
  std::map<std::string, std::string> environment(const std::string& profileUrl, const std::string& storedToken) {
    // Each call rewrites the profile and keychain files and empties the keychain log, so looping
    // cases see only their own tool calls. An empty token gives the keychain an empty list.
    auto env = cleanEnvironment(home_.path());
    env["QUELLMARCH_ENV"] = "local";
    env["QUELLMARCH_CONFIG_FILE"] = home_.write(
        "profile.json", R"({"active_environment":"local","profiles":{"local":{"url":")" + profileUrl + R"("}}})");
    env["QUELLMARCH_TEST_KEYCHAIN"] = home_.path() + "/keychain.json";
    env["QUELLMARCH_TEST_KEYCHAIN_LOG"] = home_.path() + "/keychain.log";
    home_.write("keychain.json",
               storedToken.empty() ? "[]"
                                   : R"j([{"service":"Quellmarch CLI (local)","account":"access-token","password":")j" +
                                         storedToken + R"("}])");
    home_.write("keychain.log", "");
    return env;
  }

  /// Runs `doctor --json`: exit 0, nothing on stderr, one envelope line.
  std::string runDoctorJson(const std::map<std::string, std::string>& env) {
    const ProcessResult r = runClient({"doctor", "--json"}, env);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // A prefix check: stdout must open with ok:true and the default instructions.
    EXPECT_EQ(r.out.rfind(std::string(R"({"ok":true,"instructions":")") + kDefaultInstructions + "\"", 0), 0u);
    EXPECT_EQ(r.out.find(kToken), std::string::npos) << "the token was printed";
    return dataOf(r.out);
  }

  /// "METHOD path Authorization" of every request the stand-in received.
  std::vector<std::string> received() const {
    // The expected lists show a request without the header as the method and path followed by a
    // trailing space.
    std::vector<std::string> seen;
    for (const FakeRequest& request : server_.requests()) {
      seen.push_back(request.method + " " + request.path + " " + request.header("Authorization"));
    }
    return seen;
  }

  /// The URL of a port nothing listens on; it stays taken while the test runs.
  std::string silentUrl() {
    // Starting binds a port and stopping closes it, while url() still reports that port.
    EXPECT_TRUE(closed_.start());
    closed_.stop();
    return closed_.url();
  }

  TempDir home_;
  FakeApiServer server_;
  FakeApiServer closed_;
};

TEST_F(DoctorEndToEnd, ReadyReportInBothFormsByteExact) {
  // The server's default manifest reports this same version, and the profile supplies the URL,
  // hence api_url_source env-profile.
  const auto env = environment(server_.url(), kToken);
  const std::string expectedData = withUrl(
      R"({"version":"0.2.17","latest_version":"0.2.17","update_available":false,"update_recommended":false,)"
      R"("update_check_status":"ok","update_manifest_url":"{URL}/downloads/cli/manifest.json","environment":"local","api_url":"{URL}",)"
      R"("api_url_source":"env-profile","token_namespace":"local","auth_store":"keychain",)"
      R"("keychain_item_exists":true,"keychain_readable":true,"env_token_present":false,"network_reachable":true,)"
      R"("credential_store_hint":")" + std::string(kLocalHint) + R"(","authenticated":true,"next_action":")" +
          kReadyNextAction + R"("})",
      server_.url());
  // update_command, auth_failure_code and reason are left out when empty.
  EXPECT_EQ(runDoctorJson(env), expectedData);

  // The text form prints reason as an empty line even when authenticated.
  const ProcessResult text = runClient({"doctor"}, env);
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out,
            withUrl("Quellmarch CLI doctor\nversion: 0.2.17\nenvironment: local\napi_url: {URL}\n"
                    "api_url_source: env-profile\ntoken_namespace: local\n"
                    "credential_store_hint: macOS Keychain service \"Quellmarch CLI (local)\" account "
                    "\"access-token\"; Windows Credential Manager target \"Quellmarch CLI:local\". Do not run "
                    "commands that print the token.\nauthenticated: true\nreason: \nnext_action: " +
                        std::string(kReadyNextAction) + "\n",
                    server_.url()));
  // Two runs, each: probe, manifest, token check with the stored token.
  const std::string bearer = std::string("Bearer ") + kToken;
  // Per run: a HEAD probe and a manifest fetch, both without Authorization, then the token check
  // carrying the stored token.
  const std::vector<std::string> oneRun = {"HEAD / ", "GET /downloads/cli/manifest.json ",
                                           "GET /api/cli/me " + bearer};
  std::vector<std::string> twoRuns = oneRun;
  // The JSON run and then the text run, in that order.
  twoRuns.insert(twoRuns.end(), oneRun.begin(), oneRun.end());
  EXPECT_EQ(received(), twoRuns);
}

TEST_F(DoctorEndToEnd, NonHttpSchemeIsConfigInvalidWithoutAnyRequest) {
  auto env = environment(server_.url(), kToken);
  // A non-http scheme gives CONFIG_INVALID and a skipped update check, and the client contacts
  // nothing at all.
  env["QUELLMARCH_API_URL"] = "ftp://127.0.0.1:" + std::to_string(server_.port());
  const std::string data = runDoctorJson(env);
  EXPECT_EQ(data,
            withUrl(R"({"version":"0.2.17","update_available":false,"update_recommended":false,)"
                    R"("update_check_status":"skipped","environment":"local","api_url":"{URL}",)"
                    R"("api_url_source":"env-api-url","token_namespace":"local","auth_store":"keychain",)"
                    R"("keychain_item_exists":true,"keychain_readable":true,"env_token_present":false,)"
                    R"("network_reachable":false,"credential_store_hint":")" + std::string(kLocalHint) +
                        R"(","authenticated":false,"auth_failure_code":"CONFIG_INVALID","reason":"CONFIG_INVALID",)"
                        R"("next_action":")" + kSignInGuidance + R"("})",
                    "ftp://127.0.0.1:" + std::to_string(server_.port())));
  EXPECT_TRUE(received().empty());
}

TEST_F(DoctorEndToEnd, SilentServer) {
  struct Case {
    std::string name;
    std::string storedToken;
    std::string code;
    std::string keychainLog;
  };
  // With no stored item, the client reports TOKEN_NOT_FOUND even though the server is also silent.
  const Case cases[] = {
      // The diagnosis code wins over the unreachable server; the tool ran once.
      {"no keychain item", "", "TOKEN_NOT_FOUND", kProbeCall},
      {"usable token", kToken, "NETWORK_UNREACHABLE", kProbeCall + kReadCall + kReadCall},
  };
  // Called once, before the loop, so both cases use the same closed port.
  const std::string silent = silentUrl();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = runDoctorJson(environment(silent, c.storedToken));
    EXPECT_NE(data.find(R"("update_check_status":"skipped","environment")"), std::string::npos) << data;
    EXPECT_NE(data.find(R"("network_reachable":false,)"), std::string::npos) << data;
    EXPECT_NE(data.find(R"("authenticated":false,"auth_failure_code":")" + c.code + R"(","reason":")" + c.code +
                        R"(","next_action":")" + kSignInGuidance + R"("})"),
              std::string::npos)
        << data;
    EXPECT_EQ(home_.read("keychain.log"), c.keychainLog);
  }
}

// A URL from QUELLMARCH_API_URL is probed and asked for the manifest, but
// never sent the token: the local verdict stands.
TEST_F(DoctorEndToEnd, UserURLGetsNoTokenCheck) {
  // Port 1 in the profile would fail if it were used; the QUELLMARCH_API_URL value below replaces
  // it.
  auto env = environment("http://127.0.0.1:1", kToken);  // the profile's URL plays no part
  env["QUELLMARCH_API_URL"] = server_.url() + "/";
  const std::string data = runDoctorJson(env);
  EXPECT_NE(data.find(withUrl(R"("update_check_status":"ok","update_manifest_url":"{URL}/downloads/cli/manifest.json",)"
                              R"("environment":"local","api_url":"{URL}/","api_url_source":"env-api-url",)",
                              server_.url())),
            std::string::npos)
      << data;
  EXPECT_NE(data.find(R"("authenticated":true,"next_action":")" + std::string(kReadyNextAction) + "\"}"),
            std::string::npos)
      << data;
  // Only probe and manifest reach the server; no /api/cli/me request is made.
  EXPECT_EQ(received(), (std::vector<std::string>{"HEAD / ", "GET /downloads/cli/manifest.json "}));
}

TEST_F(DoctorEndToEnd, TokenCheckAnswers) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string contentType;
    std::string verdict;  // from "authenticated" to the end of data
  };
  const std::string invalid = R"("authenticated":false,"auth_failure_code":"TOKEN_INVALID_OR_EXPIRED",)"
                              R"("reason":"TOKEN_INVALID_OR_EXPIRED","next_action":")" + kSignInGuidance + "\"}";
  const std::string valid = R"("authenticated":true,"next_action":")" + std::string(kReadyNextAction) + "\"}";
  // Rejection is decided by status 401 or 403 whatever the body, or by an AUTH_EXPIRED or
  // AUTH_REQUIRED error code inside a 200. A 500 with an HTML body still counts as authenticated.
  const Case cases[] = {
      {"401", 401, R"({"ok":false,"error":{"code":"AUTH_REQUIRED","message":"Sign in."}})", "application/json",
       invalid},
      {"403 without JSON", 403, "Forbidden", "text/plain", invalid},
      {"200 saying AUTH_EXPIRED", 200, R"({"ok":false,"error":{"code":"AUTH_EXPIRED","message":"Expired."}})",
       "application/json", invalid},
      {"200 saying AUTH_REQUIRED", 200, R"({"ok":false,"error":{"code":"AUTH_REQUIRED","message":"Sign in."}})",
       "application/json", invalid},
      {"500 HTML counts as valid", 500, "<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html",
       valid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the previous case's answer for this route.
    server_.answer("GET", "/api/cli/me", reply(c.status, c.body, c.contentType));
    const std::string data = runDoctorJson(environment(server_.url(), kToken));
    EXPECT_NE(data.find(R"("network_reachable":true,)"), std::string::npos) << data;
    // The verdict closes data, so a suffix check covers every field from authenticated to the end.
    EXPECT_TRUE(data.ends_with(c.verdict)) << data;
  }
}

// The keychain tool runs once when the probe finds nothing, twice when the
// item cannot be used, three times when all is well.
TEST_F(DoctorEndToEnd, KeychainToolRuns) {
  struct Case {
    std::string storedToken;
    std::string keychainFlags;  // "keychain_item_exists" ... "network_reachable"
    std::string keychainLog;
  };
  // A stored token with a blank in it counts as unreadable: the item exists, readable is false,
  // and the tool runs twice.
  const Case cases[] = {
      {"", R"("keychain_item_exists":false,"keychain_readable":false,)", kProbeCall},
      {"tok with blank", R"("keychain_item_exists":true,"keychain_readable":false,)", kProbeCall + kReadCall},
      {kToken, R"("keychain_item_exists":true,"keychain_readable":true,)", kProbeCall + kReadCall + kReadCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedToken);
    const std::string data = runDoctorJson(environment(server_.url(), c.storedToken));
    EXPECT_NE(data.find(R"("auth_store":"keychain",)" + c.keychainFlags), std::string::npos) << data;
    EXPECT_EQ(home_.read("keychain.log"), c.keychainLog);
  }
}

TEST_F(DoctorEndToEnd, ManifestAnswersAgainstThisVersion) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string updateFields;  // data from its start to "environment"
    bool recommended;
  };
  const std::string manifestUrl = R"("update_manifest_url":"{URL}/downloads/cli/manifest.json","environment")";
  const std::string unavailable =
      R"({"version":"0.2.17","update_available":false,"update_recommended":false,)"
      R"("update_check_status":"unavailable",)" + manifestUrl;
  // The manifest version is compared with 0.2.17. A leading v and surrounding blanks are accepted;
  // 0.2.18-rc.1 is newer; 0.2.17-rc.1 is not; a +build suffix gives no update. A 404, a body that
  // is not JSON, or an empty or numeric version makes the check unavailable and drops
  // latest_version.
  const Case cases[] = {
      {"newer with v", 200, R"({"cli_version":"v0.3.0"})",
       R"({"version":"0.2.17","latest_version":"v0.3.0","update_available":true,"update_recommended":true,)"
       R"("update_check_status":"ok","update_command":"quellmarch update",)" + manifestUrl,
       true},
      {"same with blanks", 200, R"({"cli_version":"  0.2.17 "})",
       R"({"version":"0.2.17","latest_version":"0.2.17","update_available":false,"update_recommended":false,)"
       R"("update_check_status":"ok",)" + manifestUrl,
       false},
      {"newer pre-release", 200, R"({"cli_version":"0.2.18-rc.1"})",
       R"({"version":"0.2.17","latest_version":"0.2.18-rc.1","update_available":true,"update_recommended":true,)"
       R"("update_check_status":"ok","update_command":"quellmarch update",)" + manifestUrl,
       true},
      {"same pre-release", 200, R"({"cli_version":"0.2.17-rc.1"})",
       R"({"version":"0.2.17","latest_version":"0.2.17-rc.1","update_available":false,"update_recommended":false,)"
       R"("update_check_status":"ok",)" + manifestUrl,
       false},
      {"build suffix", 200, R"({"cli_version":"0.3.0+build"})",
       R"({"version":"0.2.17","latest_version":"0.3.0+build","update_available":false,"update_recommended":false,)"
       R"("update_check_status":"ok",)" + manifestUrl,
       false},
      {"404", 404, R"({"cli_version":"0.3.0"})", unavailable, false},
      {"not JSON", 200, "cli_version=0.3.0", unavailable, false},
      {"empty version", 200, R"({"cli_version":""})", unavailable, false},
      {"numeric version", 200, R"({"cli_version":3})", unavailable, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer("GET", "/downloads/cli/manifest.json", reply(c.status, c.body));
    const std::string data = runDoctorJson(environment(server_.url(), kToken));
    // rfind at position 0 is a prefix test covering data from its start up to "environment".
    EXPECT_EQ(data.rfind(withUrl(c.updateFields, server_.url()), 0), 0u) << data;
    // Only a recommended update changes next_action; every other case keeps the ready action.
    const std::string action = c.recommended ? kUpdateNextAction : kReadyNextAction;
    EXPECT_TRUE(data.ends_with(R"("next_action":")" + action + "\"}")) << data;
  }
}

TEST_F(DoctorEndToEnd, TrailingSlashesAreRemovedFromEveryRequest) {
  // The three slashes stay in api_url, but they are removed from the manifest URL and from every
  // request path.
  const std::string data = runDoctorJson(environment(server_.url() + "///", kToken));
  EXPECT_NE(data.find(withUrl(R"("update_manifest_url":"{URL}/downloads/cli/manifest.json","environment":"local",)"
                              R"("api_url":"{URL}///",)",
                              server_.url())),
            std::string::npos)
      << data;
  EXPECT_EQ(received(), (std::vector<std::string>{"HEAD / ", "GET /downloads/cli/manifest.json ",
                                                  std::string("GET /api/cli/me Bearer ") + kToken}));
}

TEST_F(DoctorEndToEnd, KeychainDeniedNextAction) {
  auto env = environment(server_.url(), kToken);
  // Makes the keychain tool refuse access, so the verdict becomes KEYCHAIN_ACCESS_DENIED.
  env["QUELLMARCH_TEST_KEYCHAIN_DENY"] = "1";
  std::string data = runDoctorJson(env);
  EXPECT_TRUE(data.ends_with(R"("authenticated":false,"auth_failure_code":"KEYCHAIN_ACCESS_DENIED",)"
                             R"("reason":"KEYCHAIN_ACCESS_DENIED","next_action":")" +
                             std::string(kKeychainDeniedNextAction) + "\"}"))
      << data;
  // An update recommendation wins over every other next action.
  server_.answer("GET", "/downloads/cli/manifest.json", reply(200, R"({"cli_version":"1.0.0"})"));
  // The same denied keychain, now with manifest version 1.0.0 above this one.
  data = runDoctorJson(env);
  EXPECT_TRUE(data.ends_with(R"("next_action":")" + std::string(kUpdateNextAction) + "\"}")) << data;
}

}  // namespace
}  // namespace quellmarch::test
