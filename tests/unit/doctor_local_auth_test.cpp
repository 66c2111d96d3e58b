/*
 * Tests localAuthDiagnostics, which decides where the local token comes from and whether it is
 * usable. A nonempty QUELLMARCH_ACCESS_TOKEN entry decides alone, and the store is never called.
 * Otherwise a store with diagnostics is asked for them first and loaded only when they report no
 * failure code; a plain store is just loaded, and a null store counts as unavailable. A load error
 * or an unusable token empties the reported token and sets a failure code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "auth/auth_errors.h"
#include "diagnostics/local_auth_diagnostics.h"
#include "support/doctor_fakes.h"

namespace quellmarch::test {
namespace {

// Mirrors the fields of localAuthDiagnostic in order, so each row can be written as one braced
// list.
struct Expected {
  bool authenticated;
  std::string token;
  std::string authStore;
  bool itemExists;
  bool readable;
  bool envTokenPresent;
  std::string failureCode;
};

// Compares every field, so each row pins the whole diagnosis rather than only its outcome.
void ExpectDiagnosis(const localAuthDiagnostic& d, const Expected& e) {
  EXPECT_EQ(d.Authenticated, e.authenticated);
  EXPECT_EQ(d.Token, e.token);
  EXPECT_EQ(d.AuthStore, e.authStore);
  EXPECT_EQ(d.KeychainItemExists, e.itemExists);
  EXPECT_EQ(d.KeychainReadable, e.readable);
  EXPECT_EQ(d.EnvTokenPresent, e.envTokenPresent);
  EXPECT_EQ(d.FailureCode, e.failureCode);
}

// Store call counts stay zero for good and bad tokens alike. A rejected token, such as one with a
// Bearer prefix or a leading blank, is never returned.
TEST(DoctorLocalAuth, OverrideMapTokenLeavesTheStoreUntouched) {
  struct Case {
    std::string token;
    Expected expected;
  };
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
    ExpectDiagnosis(localAuthDiagnostics(&env, &store), c.expected);
    EXPECT_EQ(store.diagnosticsCalls, 0);
    EXPECT_EQ(store.loadCalls, 0);
  }
}

// With a null store the source reads "unavailable" and the code is KEYCHAIN_ACCESS_DENIED.
TEST(DoctorLocalAuth, NoStoreIsAnUnavailableStore) {
  const EnvMap env{{"QUELLMARCH_ACCESS_TOKEN", ""}};  // an empty entry counts as none
  ExpectDiagnosis(localAuthDiagnostics(&env, nullptr),
                  {false, "", "unavailable", false, false, false, "KEYCHAIN_ACCESS_DENIED"});
}

// diagnostics is called exactly once. A nonempty failure code from it ends the check with its
// flags and code, and load is skipped even though a token is set. Otherwise load runs once, and
// its error or an unusable token decides the code; unknown errors such as the exit-status text
// fall to KEYCHAIN_ACCESS_DENIED.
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
  const Case cases[] = {
      {"diagnosis failure ends it", {"keychain", false, false, "TOKEN_NOT_FOUND"}, "tok", {}, 0,
       {false, "", "keychain", false, false, false, "TOKEN_NOT_FOUND"}},
      {"unavailable store", {"unavailable", false, false, "KEYCHAIN_ACCESS_DENIED"}, "tok", {}, 0,
       {false, "", "unavailable", false, false, false, "KEYCHAIN_ACCESS_DENIED"}},
      {"usable token", readable, "tok-9", {}, 1, {true, "tok-9", "keychain", true, true, false, ""}},
      {"load fails", readable, "", ErrTokenNotFound, 1,
       {false, "", "keychain", true, true, false, "TOKEN_NOT_FOUND"}},
      {"load fails oddly", readable, "", Error::New("exit status 51"), 1,
       {false, "", "keychain", true, true, false, "KEYCHAIN_ACCESS_DENIED"}},
      {"loaded token unusable", readable, "tok with blank", {}, 1,
       {false, "", "keychain", true, true, false, "TOKEN_EMPTY_OR_MALFORMED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDiagnosticTokenStore store;
    store.diagnostics = c.diagnostics;
    store.token = c.token;
    store.loadError = c.loadError;
    ExpectDiagnosis(localAuthDiagnostics(nullptr, &store), c.expected);
    EXPECT_EQ(store.diagnosticsCalls, 1);
    EXPECT_EQ(store.loadCalls, c.expectedLoads);
  }
}

// A store without diagnostics is reported as "secure-store" with both keychain flags false. An
// empty token loaded without error is still TOKEN_EMPTY_OR_MALFORMED.
TEST(DoctorLocalAuth, StoreWithoutDiagnosticsIsASecureStore) {
  struct Case {
    std::string token;
    Error loadError;
    Expected expected;
  };
  const Case cases[] = {
      {"tok-1", {}, {true, "tok-1", "secure-store", false, false, false, ""}},
      {"", ErrTokenNotFound, {false, "", "secure-store", false, false, false, "TOKEN_NOT_FOUND"}},
      {"", {}, {false, "", "secure-store", false, false, false, "TOKEN_EMPTY_OR_MALFORMED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    FakeTokenStore store;
    store.token = c.token;
    store.loadError = c.loadError;
    const EnvMap env;  // no token entry: the store decides
    ExpectDiagnosis(localAuthDiagnostics(&env, &store), c.expected);
    EXPECT_EQ(store.loadCalls, 1);
  }
}

}  // namespace
}  // namespace quellmarch::test
