/*
 * Runs `auth status --json` against a fake token store and checks the one line it writes for each
 * answer the store can give. Each case pairs a stored token and load error with the expected JSON
 * data. Every case must exit 0, load exactly once, and neither delete nor save. Any load error
 * other than not-found or malformed is reported as KEYCHAIN_ACCESS_DENIED, including an
 * unrecognised error and an unavailable store. A token that loads cleanly but is empty or contains
 * a space is reported as malformed.
 */
#include <gtest/gtest.h>

#include "auth/auth_errors.h"
#include "cli/runner.h"
#include "output/writer.h"
#include "support/auth_status_lines.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

TEST(AuthStatus, ReportsWhatTheStoreGivesAndAlwaysExitsZero) {
  const struct {
    const char* name;
    std::string token;
    Error loadError;
    const char* data;
  } cases[] = {
      {"signed in", "tok-123", Error(),
       R"({"authenticated":true,"environment":"online","token_namespace":"online"})"},
      {"no item", "", kErrTokenNotFound,
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"TOKEN_NOT_FOUND"})"},
      {"refused", "", kErrKeychainAccessDenied,
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"KEYCHAIN_ACCESS_DENIED"})"},
      {"unexplained failure", "", Error::make("boom"),
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"KEYCHAIN_ACCESS_DENIED"})"},
      {"store unavailable", "", Error::wrap(kErrSecureStoreUnavailable, "secure token store unavailable: x"),
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"KEYCHAIN_ACCESS_DENIED"})"},
      {"stored token malformed", "", kErrTokenEmptyOrMalformed,
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"TOKEN_EMPTY_OR_MALFORMED"})"},
      {"store hands back an unusable token", "to k", Error(),
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"TOKEN_EMPTY_OR_MALFORMED"})"},
      {"store hands back nothing", "", Error(),
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"TOKEN_EMPTY_OR_MALFORMED"})"},
  };
  // One temporary HOME serves every case, while each iteration builds its own store and writer so
  // the call counts start at zero.
  test::TempDir home;
  const EnvMap env{{"HOME", home.path()}};
  for (const auto& c : cases) {
    test::FakeTokenStore store;
    store.token = c.token;
    store.loadError = c.loadError;
    StringWriter out;
    EXPECT_EQ(executeWithOptions({"auth", "status", "--json"}, out, &env, &store), 0) << c.name;
    EXPECT_EQ(out.str(), test::authStatusLine(c.data)) << c.name;
    // A status check reads once and must never remove or write a token, even when the load fails.
    EXPECT_EQ(store.loadCalls, 1) << c.name;
    EXPECT_EQ(store.deleteCalls, 0) << c.name;
    EXPECT_TRUE(store.saved.empty()) << c.name;
  }
}

// A null store pointer still exits 0 and reads like a refused keychain.
TEST(AuthStatus, NoStoreReportsAccessDenied) {
  test::TempDir home;
  const EnvMap env{{"HOME", home.path()}};
  StringWriter out;
  EXPECT_EQ(executeWithOptions({"auth", "status", "--json"}, out, &env, nullptr), 0);
  EXPECT_EQ(out.str(), test::authStatusLine(R"({"authenticated":false,"environment":"online",)"
                                            R"("token_namespace":"online","reason":"KEYCHAIN_ACCESS_DENIED"})"));
}

}  // namespace
}  // namespace quellmarch
