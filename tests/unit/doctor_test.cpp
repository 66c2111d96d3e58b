/*
 * Tests the doctor command's report from its parts up to the runner: the next-action rule table,
 * the credential-store hint text, the JSON and text renderings of a DoctorResult, and
 * buildDoctorResult run against a scripted fake HTTP client and a fake token store. The
 * DoctorVerdict fixture installs the fake client for each test. Every table row queues its HTTP
 * answers in the order the report asks for them, so a row fails when the report sends a different
 * number, order or kind of request. The last test runs both output forms through
 * executeWithOptions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth_errors.h"
#include "cli/runner.h"
#include "diagnostics/credential_hint.h"
#include "diagnostics/doctor.h"
#include "diagnostics/doctor_verdict.h"
#include "json/json_writer.h"
#include "support/doctor_fakes.h"
#include "support/doctor_next_actions.h"
#include "support/expected_envelopes.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// Each row's expected text follows from later rules overriding earlier ones. A recommended update
// beats everything, and an empty API URL then gives config guidance. Only otherwise do the
// authenticated flag and failure code pick ready, sign-in or keychain guidance. For example,
// KEYCHAIN_ACCESS_DENIED with an empty URL and an update recommended gives kUpdateNextAction.
TEST(DoctorReport, NextActionRulesLastApplicableWins) {
  struct Case {
    bool authenticated;
    std::string code;
    std::string apiUrl;
    bool updateRecommended;
    std::string expected;
  };
  // Any non-empty URL serves here; the rows that pass "" instead exercise the empty-URL rule.
  const std::string url = "http://127.0.0.1:3000";
  const Case cases[] = {
      {true, "", url, false, kReadyNextAction},
      {false, "TOKEN_NOT_FOUND", url, false, kSignInGuidance},
      {false, "KEYCHAIN_ACCESS_DENIED", url, false, kKeychainDeniedNextAction},
      {false, "KEYCHAIN_ACCESS_DENIED", "", false, kConfigGuidance},
      {false, "CONFIG_INVALID", "", false, kConfigGuidance},
      {false, "KEYCHAIN_ACCESS_DENIED", "", true, kUpdateNextAction},
      {true, "", url, true, kUpdateNextAction},
  };
  for (const Case& c : cases) {
    // The first argument is brace-built from the authenticated flag and the failure code; the
    // streamed fields name the failing row, since the loop has no other label.
    EXPECT_EQ(doctorNextAction({c.authenticated, c.code}, c.apiUrl, c.updateRecommended), c.expected)
        << c.authenticated << " " << c.code << " '" << c.apiUrl << "' " << c.updateRecommended;
  }
}

// Only the namespaces online and local get store names; any other namespace, such as staging,
// keeps the same sentence with empty quoted names.
TEST(DoctorReport, CredentialHintNamesWhereTheTokenLives) {
  EXPECT_EQ(credentialStoreHint("online"),
            "macOS Keychain service \"Quellmarch CLI (online)\" account \"access-token\"; Windows Credential Manager "
            "target \"Quellmarch CLI:online\". Do not run commands that print the token.");
  EXPECT_EQ(credentialStoreHint("local"),
            "macOS Keychain service \"Quellmarch CLI (local)\" account \"access-token\"; Windows Credential Manager "
            "target \"Quellmarch CLI:local\". Do not run commands that print the token.");
  EXPECT_EQ(credentialStoreHint("staging"),
            "macOS Keychain service \"\" account \"access-token\"; Windows Credential Manager target \"\". Do not "
            "run commands that print the token.");
}

// Members come out in the record's declaration order. latest_version, update_command,
// update_manifest_url, auth_failure_code and reason are dropped when empty, while all the other
// strings and booleans always appear.
TEST(DoctorReport, JsonKeepsRecordOrderAndLeavesOutEmptyMembers) {
  DoctorResult full;
  full.version = "0.2.17";
  full.latestVersion = "v0.3.0";
  full.updateAvailable = true;
  full.updateRecommended = true;
  full.updateCheckStatus = "ok";
  full.updateCommand = "quellmarch update";
  full.updateManifestUrl = "http://h/downloads/cli/manifest.json";
  full.environment = "local";
  full.apiUrl = "http://h/";
  full.apiUrlSource = "env-profile";
  full.tokenNamespace = "local";
  full.authStore = "keychain";
  full.keychainItemExists = true;
  full.keychainReadable = true;
  full.envTokenPresent = false;
  full.networkReachable = true;
  // The embedded quotes must come out escaped, while the <&> in the next action is written as is.
  full.credentialStoreHint = "hint \"x\"";
  full.authenticated = false;
  full.authFailureCode = "TOKEN_INVALID_OR_EXPIRED";
  full.reason = "TOKEN_INVALID_OR_EXPIRED";
  full.nextAction = "next <&>";
  std::string json;
  // appendJson appends to json rather than replacing it, which is why the buffer is cleared before
  // the second rendering.
  appendJson(json, doctorResultJson(full));
  EXPECT_EQ(json,
            R"({"version":"0.2.17","latest_version":"v0.3.0","update_available":true,"update_recommended":true,)"
            R"("update_check_status":"ok","update_command":"quellmarch update",)"
            R"("update_manifest_url":"http://h/downloads/cli/manifest.json","environment":"local",)"
            R"("api_url":"http://h/","api_url_source":"env-profile","token_namespace":"local",)"
            R"("auth_store":"keychain","keychain_item_exists":true,"keychain_readable":true,)"
            R"("env_token_present":false,"network_reachable":true,"credential_store_hint":"hint \"x\"",)"
            R"("authenticated":false,"auth_failure_code":"TOKEN_INVALID_OR_EXPIRED",)"
            R"("reason":"TOKEN_INVALID_OR_EXPIRED","next_action":"next <&>"})");

  DoctorResult sparse;  // every optional member empty, every other one present even when empty
  sparse.version = "0.2.17";
  sparse.updateCheckStatus = "skipped";
  json.clear();
  appendJson(json, doctorResultJson(sparse));
  EXPECT_EQ(json,
            R"({"version":"0.2.17","update_available":false,"update_recommended":false,)"
            R"("update_check_status":"skipped","environment":"","api_url":"","api_url_source":"",)"
            R"("token_namespace":"","auth_store":"","keychain_item_exists":false,"keychain_readable":false,)"
            R"("env_token_present":false,"network_reachable":false,"credential_store_hint":"",)"
            R"("authenticated":false,"next_action":""})");
}

// The text form is a header plus nine field lines, and the reason line is printed even when empty.
TEST(DoctorReport, TextFormHasTenLines) {
  DoctorResult r;
  r.version = "0.2.17";
  r.latestVersion = "9.9.9";  // update fields, store and flags never show in text
  r.updateRecommended = true;
  r.environment = "online";
  r.apiUrl = "https://quellmarch.example";
  r.apiUrlSource = "build-default";
  r.tokenNamespace = "online";
  r.authStore = "keychain";
  r.networkReachable = true;
  r.credentialStoreHint = "the hint";
  r.authenticated = true;
  r.nextAction = "go";
  EXPECT_EQ(doctorResultText(r),
            "Quellmarch CLI doctor\nversion: 0.2.17\nenvironment: online\napi_url: https://quellmarch.example\n"
            "api_url_source: build-default\ntoken_namespace: online\ncredential_store_hint: the hint\n"
            "authenticated: true\nreason: \nnext_action: go\n");
  // Only the authenticated and reason lines change; nextAction is printed as stored, not derived
  // again from the new state.
  r.authenticated = false;
  r.reason = "TOKEN_NOT_FOUND";
  EXPECT_EQ(doctorResultText(r),
            "Quellmarch CLI doctor\nversion: 0.2.17\nenvironment: online\napi_url: https://quellmarch.example\n"
            "api_url_source: build-default\ntoken_namespace: online\ncredential_store_hint: the hint\n"
            "authenticated: false\nreason: TOKEN_NOT_FOUND\nnext_action: go\n");
}

// One scripted answer of the fake server: a status and body, or a send failure.
struct Scripted {
  int status = 0;  ///< 0: the send fails
  std::string body;
};

// One request the report must send; authorized means it must carry exactly the header
// Authorization: Bearer tok, and otherwise no headers at all.
struct Sent {
  std::string method;
  std::string url;
  bool authorized;
};

// One scenario: env entries laid over the base environment, what the fake store reports and
// yields, the HTTP answers in request order, and the expected report fields and requests.
struct VerdictCase {
  std::string name;
  EnvMap extraEnv;
  TokenStoreDiagnostics diagnostics;
  std::string storedToken;
  std::vector<Scripted> answers;
  // What the report says.
  bool reachable;
  std::string checkStatus;
  std::string manifestUrl;
  bool authenticated;
  // Compared with both authFailureCode and reason, which every row expects to be equal.
  std::string code;
  std::string nextAction;
  std::vector<Sent> sent;
};

// Gives each test a throwaway HOME and a fake HTTP client; swap_ is declared after http_ because
// members are built in declaration order and it needs the fake already made.
class DoctorVerdict : public ::testing::Test {
 protected:
  TempDir home_;
  std::shared_ptr<FakeHttpDoer> http_ = std::make_shared<FakeHttpDoer>();
  ScopedHttpClient swap_{http_};
};

// Taken together, the rows show the order of calls. A HEAD to the base URL decides reachability,
// and any status counts, even 405. A manifest GET follows only when the server is reachable; a 404
// there makes the check unavailable. GET /api/cli/me with the bearer token follows only for a
// stored token at a URL not taken from QUELLMARCH_API_URL, and a 500 from it still counts as
// authenticated.
TEST_F(DoctorVerdict, EveryRowOfTheVerdict) {
  const TokenStoreDiagnostics readable{"keychain", true, true, ""};
  const TokenStoreDiagnostics noItem{"keychain", false, false, "TOKEN_NOT_FOUND"};
  const TokenStoreDiagnostics denied{"keychain", true, false, "KEYCHAIN_ACCESS_DENIED"};
  const std::string base = "http://127.0.0.1:3000";
  const std::string manifest = base + "/downloads/cli/manifest.json";
  const std::string current = R"({"cli_version":"0.2.17"})";
  const std::string newer = R"({"cli_version":"0.3.0"})";
  const std::string meOk = R"({"ok":true,"data":{},"meta":{"command":"me"}})";

  // Row fields follow VerdictCase order; a default Scripted {} is a send failure, and each answer
  // is consumed by one request.
  const VerdictCase cases[] = {
      {"non-http scheme, usable token", {{"QUELLMARCH_API_URL", "ftp://127.0.0.1:3000"}}, readable, "tok", {},
       false, "skipped", "", false, "CONFIG_INVALID", kSignInGuidance, {}},
      {"no token, server silent: the diagnosis code wins", {}, noItem, "", {{}},
       false, "skipped", "", false, "TOKEN_NOT_FOUND", kSignInGuidance, {{"HEAD", base, false}}},
      {"token, server silent", {}, readable, "tok", {{}},
       false, "skipped", "", false, "NETWORK_UNREACHABLE", kSignInGuidance, {{"HEAD", base, false}}},
      {"URL from QUELLMARCH_API_URL is never sent the token", {{"QUELLMARCH_API_URL", base + "/"}}, readable, "tok",
       {{405, ""}, {200, current}},
       true, "ok", manifest, true, "", kReadyNextAction, {{"HEAD", base, false}, {"GET", manifest, false}}},
      {"online token withheld from a QUELLMARCH_API_URL the online rule refuses",
       {{"QUELLMARCH_ENV", "online"}, {"QUELLMARCH_API_URL", base}}, readable, "tok", {{405, ""}, {200, current}},
       true, "ok", manifest, false, "CONFIG_INVALID", kSignInGuidance, {{"HEAD", base, false}, {"GET", manifest, false}}},
      {"withheld token, update recommended: the update text still wins",
       {{"QUELLMARCH_ENV", "online"}, {"QUELLMARCH_API_URL", base}}, readable, "tok", {{200, ""}, {200, newer}},
       true, "ok", manifest, false, "CONFIG_INVALID", kUpdateNextAction, {{"HEAD", base, false}, {"GET", manifest, false}}},
      {"online token and a QUELLMARCH_API_URL the online rule accepts",
       {{"QUELLMARCH_ENV", "online"}, {"QUELLMARCH_API_URL", "https://quellmarch.example"}}, readable, "tok",
       {{200, ""}, {200, current}}, true, "ok", "https://quellmarch.example/downloads/cli/manifest.json", true, "",
       kReadyNextAction,
       {{"HEAD", "https://quellmarch.example", false},
        {"GET", "https://quellmarch.example/downloads/cli/manifest.json", false}}},
      {"withheld URL, but no token in the store: the diagnosis code stands",
       {{"QUELLMARCH_ENV", "online"}, {"QUELLMARCH_API_URL", base}}, noItem, "", {{200, ""}, {200, current}},
       true, "ok", manifest, false, "TOKEN_NOT_FOUND", kSignInGuidance, {{"HEAD", base, false}, {"GET", manifest, false}}},
      {"token refused", {}, readable, "tok", {{200, ""}, {200, current}, {401, "no"}},
       true, "ok", manifest, false, "TOKEN_INVALID_OR_EXPIRED", kSignInGuidance,
       {{"HEAD", base, false}, {"GET", manifest, false}, {"GET", base + "/api/cli/me", true}}},
      {"server failure counts as valid", {}, readable, "tok", {{200, ""}, {404, ""}, {500, "<html>oops</html>"}},
       true, "unavailable", manifest, true, "", kReadyNextAction,
       {{"HEAD", base, false}, {"GET", manifest, false}, {"GET", base + "/api/cli/me", true}}},
      {"keychain denied", {}, denied, "", {{200, ""}, {200, current}},
       true, "ok", manifest, false, "KEYCHAIN_ACCESS_DENIED", kKeychainDeniedNextAction,
       {{"HEAD", base, false}, {"GET", manifest, false}}},
      {"keychain denied, update recommended", {}, denied, "", {{200, ""}, {200, newer}},
       true, "ok", manifest, false, "KEYCHAIN_ACCESS_DENIED", kUpdateNextAction,
       {{"HEAD", base, false}, {"GET", manifest, false}}},
      {"ready, update recommended", {}, readable, "tok", {{200, ""}, {200, newer}, {200, meOk}},
       true, "ok", manifest, true, "", kUpdateNextAction,
       {{"HEAD", base, false}, {"GET", manifest, false}, {"GET", base + "/api/cli/me", true}}},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake keeps its requests across rows, so they are cleared here; leftover answers are
    // caught by the check further down instead.
    http_->requests.clear();
    for (const Scripted& s : c.answers) {
      if (s.status == 0) {
        http_->fail("connection refused");
      } else {
        http_->answer(s.status, s.body);
      }
    }
    // QUELLMARCH_ENV is local unless a row's extraEnv replaces it, as the online rows do.
    EnvMap env{{"HOME", home_.path()}, {"QUELLMARCH_ENV", "local"}};
    for (const auto& [k, v] : c.extraEnv) env[k] = v;
    FakeDiagnosticTokenStore store;
    store.answer = c.diagnostics;
    store.token = c.storedToken;

    // Both fakes are handed in by pointer, so the report reads no real environment or credential
    // store.
    const DoctorResult r = buildDoctorResult(&env, &store);
    EXPECT_EQ(r.networkReachable, c.reachable);
    EXPECT_EQ(r.updateCheckStatus, c.checkStatus);
    EXPECT_EQ(r.updateManifestUrl, c.manifestUrl);
    EXPECT_EQ(r.authenticated, c.authenticated);
    EXPECT_EQ(r.authFailureCode, c.code);
    EXPECT_EQ(r.reason, c.code);
    EXPECT_EQ(r.nextAction, c.nextAction);
    // Every queued answer must be asked for, so a row that sends fewer requests than scripted
    // fails here even before the size check.
    EXPECT_TRUE(http_->answers.empty()) << "scripted answers left unasked";
    // ASSERT stops the test here so the loop below never indexes past either list; it also skips
    // any remaining rows.
    ASSERT_EQ(http_->requests.size(), c.sent.size());
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      const HttpRequest& got = http_->requests[i];
      EXPECT_EQ(got.method, c.sent[i].method);
      EXPECT_EQ(got.url, c.sent[i].url);
      const HttpHeaders expectedHeaders =
          c.sent[i].authorized ? HttpHeaders{{"Authorization", "Bearer tok"}} : HttpHeaders{};
      EXPECT_EQ(got.headers, expectedHeaders);
    }
  }
}

// The override map's token is reported, but a URL from QUELLMARCH_API_URL
// never receives it either.
TEST_F(DoctorVerdict, OverrideMapTokenWithUserURL) {
  // Only the HEAD and the manifest GET are answered, and the size check below confirms that no me
  // request is sent.
  http_->answer(200, "");
  http_->answer(200, R"({"cli_version":"0.2.17"})");
  // QUELLMARCH_ENV is left unset here; the token is supplied through QUELLMARCH_ACCESS_TOKEN.
  const EnvMap env{{"HOME", home_.path()},
                   {"QUELLMARCH_API_URL", "http://127.0.0.1:3000"},
                   {"QUELLMARCH_ACCESS_TOKEN", "env-tok"}};
  FakeDiagnosticTokenStore store;
  const DoctorResult r = buildDoctorResult(&env, &store);
  EXPECT_TRUE(r.authenticated);
  EXPECT_EQ(r.authStore, "environment");
  EXPECT_TRUE(r.envTokenPresent);
  // With an environment token, the store is neither queried for diagnostics nor loaded.
  EXPECT_EQ(store.diagnosticsCalls + store.loadCalls, 0);
  ASSERT_EQ(http_->requests.size(), 2u);
  for (const HttpRequest& request : http_->requests) EXPECT_TRUE(request.headers.empty()) << request.url;
}

// Both forms through the runner: exit 0 whatever the report says, one write.
TEST_F(DoctorVerdict, RunnerWritesOneAnswerAndExitsZero) {
  // One queued failure per pass makes the HEAD fail, so the report is unreachable and
  // unauthenticated, yet the exit code must still be 0.
  for (const bool json : {false, true}) {
    http_->fail("connection refused");
    const EnvMap env{{"HOME", home_.path()}, {"QUELLMARCH_ENV", "local"}};
    FakeDiagnosticTokenStore store;
    store.answer = {"keychain", false, false, "TOKEN_NOT_FOUND"};
    StringWriter out;
    const Args args = json ? Args{"doctor", "--json"} : Args{"doctor"};
    EXPECT_EQ(executeWithOptions(args, out, &env, &store), 0);
    // The whole answer must go out in a single write.
    EXPECT_EQ(out.writes(), 1);
    const std::string expectedStart = json ? R"({"ok":true,"instructions":"Agents: )" : "Quellmarch CLI doctor\n";
    // rfind from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(out.str().rfind(expectedStart, 0), 0u) << out.str();
    const std::string expectedReason =
        json ? R"("auth_failure_code":"TOKEN_NOT_FOUND","reason":"TOKEN_NOT_FOUND",)" : "\nreason: TOKEN_NOT_FOUND\n";
    EXPECT_NE(out.str().find(expectedReason), std::string::npos) << out.str();
  }
}

}  // namespace
}  // namespace quellmarch::test
