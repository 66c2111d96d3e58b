// The keychain store over the real process runner and the `security`
// stand-in: what the store sends is what a keychain tool would receive, and
// the call log shows the token never reaches an argument list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "auth/auth_errors.h"
#include "auth/keychain_token_store.h"
#include "platform/captured_process.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

/// Puts the stand-in first on this process's PATH and points it at a fresh
/// keychain file and log; restores the environment afterwards.
class StandInKeychain : public ::testing::Test {
 protected:
  void SetUp() override {
    remember("PATH");
    remember("QUELLMARCH_TEST_KEYCHAIN");
    remember("QUELLMARCH_TEST_KEYCHAIN_LOG");
    remember("QUELLMARCH_TEST_KEYCHAIN_DENY");
    setenv("PATH", (std::string(QUELLMARCH_STAND_INS_DIR) + ":/usr/bin:/bin").c_str(), 1);
    setenv("QUELLMARCH_TEST_KEYCHAIN", (dir_.path() + "/keychain.json").c_str(), 1);
    setenv("QUELLMARCH_TEST_KEYCHAIN_LOG", (dir_.path() + "/calls.log").c_str(), 1);
    unsetenv("QUELLMARCH_TEST_KEYCHAIN_DENY");
  }
  // A variable that was unset before SetUp is unset again rather than left holding the test's
  // value.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::string log() const { return dir_.read("calls.log"); }

 private:
  // std::getenv gives null for an unset variable; that is kept as nullopt so it stays distinct
  // from a variable set to an empty string.
  void remember(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  // Each test gets a fresh directory for the keychain file and the log, so no stored item or log
  // line carries over between tests.
  test::TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StandInKeychain, SaveLoadReplaceDeleteRoundTrip) {
  // The two namespaces become two service names, "(local)" and "(online)", as the log shows; a
  // token saved under one is not found under the other.
  const auto local = newPlatformTokenStore("local");
  const auto online = newPlatformTokenStore("online");
  const Context ctx = Context::background();

  ASSERT_FALSE(local->save(ctx, "tok-ABC.123").failed()) << "first save";
  EXPECT_EQ(local->load(ctx).value, "tok-ABC.123");
  EXPECT_TRUE(online->load(ctx).error.is(kErrTokenNotFound)) << "one item per namespace";

  // Diagnostics run a probe without -w and then a read with -w. That is why two find lines sit
  // between the first add and the replacing add in the log.
  const TokenStoreDiagnostics d = dynamic_cast<DiagnosticTokenStore&>(*local).diagnostics(ctx);
  EXPECT_TRUE(d.keychainItemExists);
  EXPECT_TRUE(d.keychainReadable);
  EXPECT_EQ(d.failureCode, "");

  // The add carries -U, so the one item is updated rather than added twice. The é bytes show up as
  // c3a9 at the end of the hex.
  ASSERT_FALSE(local->save(ctx, "second\xC3\xA9").failed()) << "replacing save";
  EXPECT_EQ(local->load(ctx).value, "second\xC3\xA9");
  EXPECT_FALSE(local->deleteToken(ctx).failed());
  // The second delete finds no item. The store takes the tool's not-found answer as success but
  // still runs the tool, hence two delete lines in the log.
  EXPECT_FALSE(local->deleteToken(ctx).failed()) << "deleting a missing item succeeds";
  EXPECT_TRUE(local->load(ctx).error.is(kErrTokenNotFound));

  // Each save is one `security -i` run with the command on standard input and the token as
  // lower-case hex after -X. Every find and delete passes the service and account as separate
  // arguments.
  EXPECT_EQ(log(),
            "{\"args\":[\"-i\"],\"stdin\":\"add-generic-password -U -s \\\"Quellmarch CLI (local)\\\" "
            "-a \\\"access-token\\\" -X 746f6b2d4142432e313233\\n\"}\n"
            "{\"args\":[\"find-generic-password\",\"-s\",\"Quellmarch CLI (local)\",\"-a\",\"access-token\",\"-w\"]}\n"
            "{\"args\":[\"find-generic-password\",\"-s\",\"Quellmarch CLI (online)\",\"-a\",\"access-token\",\"-w\"]}\n"
            "{\"args\":[\"find-generic-password\",\"-s\",\"Quellmarch CLI (local)\",\"-a\",\"access-token\"]}\n"
            "{\"args\":[\"find-generic-password\",\"-s\",\"Quellmarch CLI (local)\",\"-a\",\"access-token\",\"-w\"]}\n"
            "{\"args\":[\"-i\"],\"stdin\":\"add-generic-password -U -s \\\"Quellmarch CLI (local)\\\" "
            "-a \\\"access-token\\\" -X 7365636f6e64c3a9\\n\"}\n"
            "{\"args\":[\"find-generic-password\",\"-s\",\"Quellmarch CLI (local)\",\"-a\",\"access-token\",\"-w\"]}\n"
            "{\"args\":[\"delete-generic-password\",\"-s\",\"Quellmarch CLI (local)\",\"-a\",\"access-token\"]}\n"
            "{\"args\":[\"delete-generic-password\",\"-s\",\"Quellmarch CLI (local)\",\"-a\",\"access-token\"]}\n"
            "{\"args\":[\"find-generic-password\",\"-s\",\"Quellmarch CLI (local)\",\"-a\",\"access-token\",\"-w\"]}\n");
  // The log records both arguments and standard input, so the absence of the plain token shows
  // that only its hex form ever left the process.
  EXPECT_EQ(log().find("tok-ABC"), std::string::npos);
  EXPECT_EQ(log().find("second"), std::string::npos);
}

TEST_F(StandInKeychain, LockedKeychainAndMissingToolAsTheStoreSeesThem) {
  const auto store = newPlatformTokenStore("online");
  const Context ctx = Context::background();
  // Denial is switched on after the store exists. Load turns the refusal into
  // kErrKeychainAccessDenied, while save and delete return the run error under their own prefix
  // with the tool's output appended.
  setenv("QUELLMARCH_TEST_KEYCHAIN_DENY", "1", 1);
  EXPECT_TRUE(store->load(ctx).error.is(kErrKeychainAccessDenied));
  const Error saveError = store->save(ctx, "tok");
  EXPECT_EQ(saveError.text(),
            "save token to keychain: exit status 51: security: SecKeychainItemCopyContent: User interaction is not "
            "allowed.");
  EXPECT_EQ(store->deleteToken(ctx).text(),
            "delete token from keychain: exit status 51: security: SecKeychainItemCopyContent: User interaction is "
            "not allowed.");

  setenv("PATH", "/usr/bin:/bin", 1);
  EXPECT_TRUE(store->load(ctx).error.is(kErrTokenNotFound));
  EXPECT_EQ(store->deleteToken(ctx).text(),
            "delete token from keychain: \"security\": executable file not found in PATH: ");
  const TokenStoreDiagnostics d = dynamic_cast<DiagnosticTokenStore&>(*store).diagnostics(ctx);
  EXPECT_FALSE(d.keychainItemExists);
  EXPECT_EQ(d.failureCode, "TOKEN_NOT_FOUND");
}

TEST_F(StandInKeychain, StandInRefusesCallsARealClientMustNotMake) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> input;
    const char* output;
  } cases[] = {
      {{"add-generic-password", "-U", "-s", "S", "-a", "A", "-w", "secret"}, std::nullopt,
       "security (stand-in): add-generic-password is taken only through -i (a password on the command line is "
       "visible to every user)\n"},
      {{"-i"}, "add-generic-password -U -s \"S\" -a \"A\" -w secret\n",
       "security (stand-in): refusing -w: the password must come as -X hex\n"},
      {{"-i"}, "add-generic-password -U -s \"S\" -a \"A\" -X 6F6B\n",
       "security (stand-in): -X must be lower-case hex of whole bytes\n"},
      {{"-i"}, "add-generic-password -s \"S\" -a \"A\" -X 6f6b\n", "security (stand-in): missing flag -U\n"},
      {{"-i"}, "add-generic-password -U -s \"S -a \"A\" -X 6f6b\n",
       "security (stand-in): text right after a quoted word\n"},
      {{"find-generic-password", "-s", "S", "-a", "A", "-g"}, std::nullopt,
       "security (stand-in): unknown flag or word '-g'\n"},
      {{"find-generic-password", "-s", "S", "-w"}, std::nullopt, "security (stand-in): missing flag -a\n"},
      {{"dump-keychain"}, std::nullopt, "security (stand-in): unknown command 'dump-keychain'\n"},
  };
  for (const auto& c : cases) {
    // runCaptured returns the output even when the run fails; the exit status appears as the error
    // text.
    const Result<std::string> r = runCaptured(Context::background(), "security", c.args, c.input);
    EXPECT_EQ(r.error.text(), "exit status 2") << c.output;
    EXPECT_EQ(r.value, c.output);
  }
}

}  // namespace
}  // namespace quellmarch
