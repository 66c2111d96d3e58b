/*
 * Checks how localAuthDiagnostics picks the token source and the reason a token is unusable,
 * comparing every field of the result through expectDiagnosis. A non-empty override token in the
 * env map decides the outcome alone, and the store is never asked. Without one, a store that
 * offers diagnostics is asked for them first and is loaded only if that answer has no failure
 * code. A plain store is loaded directly and labelled secure-store. A missing store is reported as
 * unavailable with KEYCHAIN_ACCESS_DENIED.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "auth/auth_errors.h"
#include "diagnostics/local_auth_diagnostics.h"
#include "support/doctor_fakes.h"

namespace quellmarch::test {
namespace {

// Field order follows the brace initialisers in the case tables; itemExists and readable are
// compared with the diagnostic's keychain fields.
struct Expected {
  bool authenticated;
  std::string token;
  std::string authStore;
  bool itemExists;
  bool readable;
  bool envTokenPresent;
  std::string failureCode;
};

void expectDiagnosis(const LocalAuthDiagnostic& d, const Expected& e) {
  EXPECT_EQ(d.authenticated, e.authenticated);
  EXPECT_EQ(d.token, e.token);
  EXPECT_EQ(d.authStore, e.authStore);
  EXPECT_EQ(d.keychainItemExists, e.itemExists);
  EXPECT_EQ(d.keychainReadable, e.readable);
  EXPECT_EQ(d.envTokenPresent, e.envTokenPresent);
  EXPECT_EQ(d.failureCode, e.failureCode);
}

TEST(DoctorLocalAuth, OverrideMapTokenLeavesTheStoreUntouched) {
  struct Case {
    std::string token;
    Expected expected;
  };
  // A Bearer prefix or a leading space makes the override malformed rather than trimmed, and the
  // stored token is still never consulted, so authenticated stays false.
  const Case cases[] = {
      {"tok-123", {true, "tok-123", "environment", false, false, true, ""}},
      {"Bearer tok-123", {false, "", "environment", false, false, true, "TOKEN_EMPTY_OR_MALFORMED"}},
      {" tok-123", {false, "", "environment", false, false, true, "TOKEN_EMPTY_OR_MALFORMED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    FakeDiagnosticTokenStore store;
    store.token = "stored-token";
    const EnvMap env{{"QUELLMARCH_ACCESS_TOKEN", c.token}};
    expectDiagnosis(localAuthDiagnostics(&env, &store), c.expected);
    EXPECT_EQ(store.diagnosticsCalls, 0);
    EXPECT_EQ(store.loadCalls, 0);
  }
}

TEST(DoctorLocalAuth, NoStoreIsAnUnavailableStore) {
  const EnvMap env{{"QUELLMARCH_ACCESS_TOKEN", ""}};  // an empty entry counts as none
  expectDiagnosis(localAuthDiagnostics(&env, nullptr),
                  {false, "", "unavailable", false, false, false, "KEYCHAIN_ACCESS_DENIED"});
}

TEST(DoctorLocalAuth, DiagnosingStoreThenLoad) {
  const TokenStoreDiagnostics readable{"keychain", true, true, ""};
  struct Case {
    std::string name;
    TokenStoreDiagnostics diagnostics;
    std::string token;
    Error loadError;
    int expectedLoads;
    Expected expected;
  };
  // The first two cases carry a failure code in the diagnosis, so expectedLoads is 0 and that code
  // is reported as is. From the readable diagnosis onward, one load follows and its outcome
  // decides the result, with an unrecognised load error becoming KEYCHAIN_ACCESS_DENIED.
  const Case cases[] = {
      {"diagnosis failure ends it", {"keychain", false, false, "TOKEN_NOT_FOUND"}, "tok", {}, 0,
       {false, "", "keychain", false, false, false, "TOKEN_NOT_FOUND"}},
      {"unavailable store", {"unavailable", false, false, "KEYCHAIN_ACCESS_DENIED"}, "tok", {}, 0,
       {false, "", "unavailable", false, false, false, "KEYCHAIN_ACCESS_DENIED"}},
      {"usable token", readable, "tok-9", {}, 1, {true, "tok-9", "keychain", true, true, false, ""}},
      {"load fails", readable, "", kErrTokenNotFound, 1,
       {false, "", "keychain", true, true, false, "TOKEN_NOT_FOUND"}},
      {"load fails oddly", readable, "", Error::make("exit status 51"), 1,
       {false, "", "keychain", true, true, false, "KEYCHAIN_ACCESS_DENIED"}},
      {"loaded token unusable", readable, "tok with blank", {}, 1,
       {false, "", "keychain", true, true, false, "TOKEN_EMPTY_OR_MALFORMED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDiagnosticTokenStore store;
    store.answer = c.diagnostics;
    store.token = c.token;
    store.loadError = c.loadError;
    // A null env map means there is no override token, which forces the store path.
    expectDiagnosis(localAuthDiagnostics(nullptr, &store), c.expected);
    EXPECT_EQ(store.diagnosticsCalls, 1);
    EXPECT_EQ(store.loadCalls, c.expectedLoads);
  }
}

TEST(DoctorLocalAuth, StoreWithoutDiagnosticsIsASecureStore) {
  struct Case {
    std::string token;
    Error loadError;
    Expected expected;
  };
  const Case cases[] = {
      {"tok-1", {}, {true, "tok-1", "secure-store", false, false, false, ""}},
      {"", kErrTokenNotFound, {false, "", "secure-store", false, false, false, "TOKEN_NOT_FOUND"}},
      {"", {}, {false, "", "secure-store", false, false, false, "TOKEN_EMPTY_OR_MALFORMED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    // FakeTokenStore offers no diagnostics, so the keychain flags stay false, and an empty token
    // with no load error still counts as malformed.
    FakeTokenStore store;
    store.token = c.token;
    store.loadError = c.loadError;
    const EnvMap env;  // no token entry: the store decides
    expectDiagnosis(localAuthDiagnostics(&env, &store), c.expected);
    EXPECT_EQ(store.loadCalls, 1);
  }
}

}  // namespace
}  // namespace quellmarch::test
