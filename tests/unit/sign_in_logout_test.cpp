#include <gtest/gtest.h>

#include "support/expected_envelopes.h"
#include "support/sign_in_fixture.h"

namespace quellmarch {
namespace {

using test::envelopeLine;
using test::SignInFixture;

constexpr const char* kNotSignedIn = R"({"authenticated":false,"revoked":false,"local_auth_cleared":true})";
constexpr const char* kRevoked = R"({"authenticated":false,"revoked":true,"local_auth_cleared":true})";

TEST(Logout, AnswersEachOutcome) {
  struct Case {
    const char* name;
    const char* storedToken;
    bool deleteFails;
    int status;  ///< 0: no request expected; -1: the send fails
    const char* answer;
    int exitStatus;
    const char* data;
    const char* error;
    bool ok;
    const char* tokenLeft;
  };
  const Case cases[] = {
      {"no stored token", "", false, 0, "", 0, kNotSignedIn, "null", true, ""},
      {"a stored token that fails the shape check stays", "qmt token", false, 0, "", 0, kNotSignedIn, "null", true,
       "qmt token"},
      {"revoked and deleted", "qmt_old_token", false, 200, R"({"ok":true,"data":{"revoked":true}})", 0, kRevoked,
       "null", true, ""},
      {"server revoked nothing", "qmt_old_token", false, 200, R"({"ok":true,"data":{"revoked":false}})", 0,
       kNotSignedIn, "null", true, ""},
      {"answer without data", "qmt_old_token", false, 200, R"({"ok":true,"data":null})", 0, kNotSignedIn, "null",
       true, ""},
      {"revocation refused, token still cleared", "qmt_old_token", false, 410,
       R"({"ok":false,"error":{"code":"TOKEN_GONE","message":"Already revoked.","next_action":"Nothing to do."}})", 1,
       kNotSignedIn, R"({"code":"TOKEN_GONE","message":"Remote revoke failed; local CLI authentication was cleared."})",
       false, ""},
      {"server unreachable, token still cleared", "qmt_old_token", false, -1, "", 1, kNotSignedIn,
       R"({"code":"NETWORK_UNREACHABLE","message":"Remote revoke failed; local CLI authentication was cleared."})",
       false, ""},
      {"delete fails after a revocation", "qmt_old_token", true, 200, R"({"ok":true,"data":{"revoked":true}})", 1,
       "null", R"({"code":"SERVER_ERROR","message":"Failed to clear local CLI authentication."})", false,
       "qmt_old_token"},
      {"delete fails after a failed revocation", "qmt_old_token", true, 500, "<html></html>", 1, "null",
       R"({"code":"SERVER_ERROR","message":"Failed to clear local CLI authentication."})", false, "qmt_old_token"},
  };
  for (const Case& c : cases) {
    for (const Args& words : {Args{"logout"}, Args{"logout", "--json"}}) {
      SignInFixture s;
      s.store.token = c.storedToken;
      if (c.deleteFails) s.store.deleteError = Error::make("security: delete failed");
      if (c.status > 0) s.http->answer(c.status, c.answer);
      if (c.status < 0) s.http->fail("connection refused");

      EXPECT_EQ(s.run(words), c.exitStatus) << c.name;
      EXPECT_EQ(s.out.str(), envelopeLine(c.ok, c.data, "quellmarch logout", c.error)) << c.name;
      EXPECT_EQ(s.store.token, c.tokenLeft) << c.name;
      if (c.status == 0) {
        EXPECT_TRUE(s.http->requests.empty()) << c.name;
        EXPECT_EQ(s.store.deleteCalls, 0) << c.name;
        continue;
      }
      ASSERT_EQ(s.http->requests.size(), 1u) << c.name;
      EXPECT_EQ(s.http->requests[0].url, "http://api.test/api/cli/auth/revoke") << c.name;
      EXPECT_EQ(s.http->requests[0].body, "{}") << c.name;
      EXPECT_EQ(s.http->requests[0].headers, (HttpHeaders{{"Content-Type", "application/json"},
                                                           {"Authorization", "Bearer qmt_old_token"}}))
          << c.name;
    }
  }
}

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
