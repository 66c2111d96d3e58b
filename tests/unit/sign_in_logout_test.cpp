/*
 * Tests the logout command through SignInFixture. Each case seeds the fake token store with a
 * token, a load error and a delete error, and may add an online setting that withholds the token.
 * It may also script one answer for the revoke request. The case then runs "logout" with and
 * without "--json" and holds both forms to the same envelope line. It also checks the exit status,
 * the token left in the store, the number of deletes and the one revoke request, if one is sent.
 */
#include <gtest/gtest.h>

#include "auth/auth_errors.h"
#include "support/expected_envelopes.h"
#include "support/sign_in_fixture.h"

namespace quellmarch {
namespace {

using test::envelopeLine;
using test::SignInFixture;

// Also reported when the store was unavailable or denied and the token stayed where it was:
// local_auth_cleared is true in those cases too.
constexpr const char* kNotSignedIn = R"({"authenticated":false,"revoked":false,"local_auth_cleared":true})";
constexpr const char* kRevoked = R"({"authenticated":false,"revoked":true,"local_auth_cleared":true})";

// Every case that fails to clear the token pairs this record with data "null", ok false and exit
// status 1.
constexpr const char* kFailedClear = R"({"code":"SERVER_ERROR","message":"Failed to clear local CLI authentication."})";

TEST(Logout, AnswersEachOutcome) {
  struct Case {
    const char* name;
    const char* storedToken;
    Error loadError;  ///< what the store's load gives instead of the token
    bool withheld;    ///< an online token and a server from QUELLMARCH_API_URL that the online rule refuses
    Error deleteError;
    int status;  ///< 0: no request expected; -1: the send fails
    const char* answer;
    int exitStatus;
    const char* data;
    const char* error;
    bool ok;
    // What the fake store still holds after the run, which is "" once a delete succeeded.
    const char* tokenLeft;
    // Delete calls made on the fake store. It is 0 whenever the load itself failed, except for
    // kErrTokenEmptyOrMalformed, which is still deleted.
    int deletes;
  };
  // A failure that is not kErrTokenNotFound. A not-found delete counts as cleared for a malformed
  // token, but as a failure after a revocation ("revoked, the delete finds nothing").
  const Error deleteFailed = Error::make("security: delete failed");
  // The "qmt token" token, with its space, is the one that fails the shape check. Cases with
  // status 0 must never reach the server, and every case that sends a request stores
  // "qmt_old_token".
  const Case cases[] = {
      {"no stored token", "", kErrTokenNotFound, false, {}, 0, "", 0, kNotSignedIn, "null", true, "", 0},
      {"store unavailable, left alone", "qmt_old_token", kErrSecureStoreUnavailable, false, {}, 0, "", 0,
       kNotSignedIn, "null", true, "qmt_old_token", 0},
      {"keychain access denied, left alone", "qmt_old_token", kErrKeychainAccessDenied, false, {}, 0, "", 0,
       kNotSignedIn, "null", true, "qmt_old_token", 0},
      {"a stored token that fails the shape check is deleted, sent nowhere", "qmt token", {}, false, {}, 0, "", 0,
       kNotSignedIn, "null", true, "", 1},
      {"a token the store itself finds malformed is deleted", "qmt token", kErrTokenEmptyOrMalformed, false, {}, 0,
       "", 0, kNotSignedIn, "null", true, "", 1},
      {"a malformed token whose delete finds nothing counts as cleared", "qmt token", {}, false, kErrTokenNotFound, 0,
       "", 0, kNotSignedIn, "null", true, "qmt token", 1},
      {"a malformed token whose delete fails", "qmt token", {}, false, deleteFailed, 0, "", 1, "null", kFailedClear,
       false, "qmt token", 1},
      {"a withheld token is deleted, sent nowhere", "qmt_old_token", {}, true, {}, 0, "", 0, kNotSignedIn, "null",
       true, "", 1},
      {"a withheld token whose delete fails", "qmt_old_token", {}, true, deleteFailed, 0, "", 1, "null",
       kFailedClear, false, "qmt_old_token", 1},
      {"withheld, but the store holds nothing", "", kErrTokenNotFound, true, {}, 0, "", 0, kNotSignedIn, "null", true,
       "", 0},
      {"withheld, and the store is denied", "qmt_old_token", kErrKeychainAccessDenied, true, {}, 0, "", 0,
       kNotSignedIn, "null", true, "qmt_old_token", 0},
      {"withheld, and the store itself finds it malformed", "qmt token", kErrTokenEmptyOrMalformed, true, {}, 0, "",
       0, kNotSignedIn, "null", true, "", 1},
      {"revoked and deleted", "qmt_old_token", {}, false, {}, 200, R"({"ok":true,"data":{"revoked":true}})", 0,
       kRevoked, "null", true, "", 1},
      {"revoked, the delete finds nothing", "qmt_old_token", {}, false, kErrTokenNotFound, 200,
       R"({"ok":true,"data":{"revoked":true}})", 1, "null", kFailedClear, false, "qmt_old_token", 1},
      {"server revoked nothing", "qmt_old_token", {}, false, {}, 200, R"({"ok":true,"data":{"revoked":false}})", 0,
       kNotSignedIn, "null", true, "", 1},
      {"answer without data", "qmt_old_token", {}, false, {}, 200, R"({"ok":true,"data":null})", 0, kNotSignedIn,
       "null", true, "", 1},
      {"revocation refused, token still cleared", "qmt_old_token", {}, false, {}, 410,
       R"({"ok":false,"error":{"code":"TOKEN_GONE","message":"Already revoked.","next_action":"Nothing to do."}})", 1,
       kNotSignedIn, R"({"code":"TOKEN_GONE","message":"Remote revoke failed; local CLI authentication was cleared."})",
       false, "", 1},
      {"server unreachable, token still cleared", "qmt_old_token", {}, false, {}, -1, "", 1, kNotSignedIn,
       R"({"code":"NETWORK_UNREACHABLE","message":"Remote revoke failed; local CLI authentication was cleared."})",
       false, "", 1},
      {"delete fails after a revocation", "qmt_old_token", {}, false, deleteFailed, 200,
       R"({"ok":true,"data":{"revoked":true}})", 1, "null", kFailedClear, false, "qmt_old_token", 1},
      {"delete fails after a failed revocation", "qmt_old_token", {}, false, deleteFailed, 500, "<html></html>", 1,
       "null", kFailedClear, false, "qmt_old_token", 1},
  };
  for (const Case& c : cases) {
    // Both spellings of the command must give identical output for every case.
    for (const Args& words : {Args{"logout"}, Args{"logout", "--json"}}) {
      // A fresh fixture for each run, so the store counters and the recorded requests start empty.
      SignInFixture s;
      s.store.token = c.storedToken;
      s.store.loadError = c.loadError;
      s.store.deleteError = c.deleteError;
      if (c.withheld) {
        s.env["QUELLMARCH_ENV"] = "online";
        s.env["QUELLMARCH_API_URL"] = "http://api.test";
      }
      // A positive status scripts one answer. A negative one makes the send fail, which surfaces
      // as NETWORK_UNREACHABLE while the token is still cleared.
      if (c.status > 0) s.http->answer(c.status, c.answer);
      if (c.status < 0) s.http->fail("connection refused");

      EXPECT_EQ(s.run(words), c.exitStatus) << c.name;
      EXPECT_EQ(s.out.str(), envelopeLine(c.ok, c.data, "quellmarch logout", c.error)) << c.name;
      EXPECT_EQ(s.store.token, c.tokenLeft) << c.name;
      EXPECT_EQ(s.store.deleteCalls, c.deletes) << c.name;
      if (c.status == 0) {
        // The fake client fails the test on any request; none may be made.
        EXPECT_TRUE(s.http->requests.empty()) << c.name;
        continue;
      }
      // ASSERT returns from the whole test, so a wrong request count stops the remaining cases
      // too.
      ASSERT_EQ(s.http->requests.size(), 1u) << c.name;
      // The one request has the same endpoint and an empty JSON object body, and carries the
      // stored token as a bearer header.
      EXPECT_EQ(s.http->requests[0].url, "http://api.test/api/cli/auth/revoke") << c.name;
      EXPECT_EQ(s.http->requests[0].body, "{}") << c.name;
      EXPECT_EQ(s.http->requests[0].headers, (HttpHeaders{{"Content-Type", "application/json"},
                                                           {"Authorization", "Bearer qmt_old_token"}}))
          << c.name;
    }
  }
}

// A token of the override map is the caller's, not the store's: refused, it
// leaves the store as it is.
TEST(Logout, AMalformedOverrideMapTokenLeavesTheStoreAlone) {
  // The override token is refused both with and without the online setting.
  for (const bool withheld : {false, true}) {
    SignInFixture s;
    s.env["QUELLMARCH_ACCESS_TOKEN"] = "qmt override";
    if (withheld) {
      s.env["QUELLMARCH_ENV"] = "online";
      s.env["QUELLMARCH_API_URL"] = "http://api.test";
    }
    s.store.token = "qmt_stored_token";

    EXPECT_EQ(s.run({"logout", "--json"}), 0);
    EXPECT_EQ(s.out.str(), envelopeLine(true, kNotSignedIn, "quellmarch logout", "null"));
    EXPECT_EQ(s.store.token, "qmt_stored_token");
    // The store is neither read nor written, not even loaded, when the token comes from the
    // override map.
    EXPECT_EQ(s.store.loadCalls + s.store.deleteCalls, 0);
    EXPECT_TRUE(s.http->requests.empty());
  }
}

// With no store at all, the override token is still revoked and the run reports kRevoked with
// local_auth_cleared true.
TEST(Logout, RevokesATokenFromTheOverrideMapWithoutAStore) {
  SignInFixture s;
  s.env["QUELLMARCH_ACCESS_TOKEN"] = "qmt_override_token";
  s.http->answer(200, R"({"ok":true,"data":{"revoked":true}})");

  EXPECT_EQ(s.runWithoutStore({"logout", "--json"}), 0);
  EXPECT_EQ(s.out.str(), envelopeLine(true, kRevoked, "quellmarch logout", "null"));
  ASSERT_EQ(s.http->requests.size(), 1u);
  EXPECT_EQ(s.http->requests[0].headers,
            (HttpHeaders{{"Content-Type", "application/json"}, {"Authorization", "Bearer qmt_override_token"}}));
}

}  // namespace
}  // namespace quellmarch
