// `auth status --json` through the built program, with the keychain stand-in
// first on PATH (or no keychain tool at all).
#include <gtest/gtest.h>

#include "support/auth_status_lines.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// The single line the keychain log must hold after one status run: a find-generic-password call
// naming the online service and the account, with -w to print the password, and no secret among
// the arguments.
const char* const kOnlineLoadCall =
    "{\"args\":[\"find-generic-password\",\"-s\",\"Quellmarch CLI (online)\",\"-a\",\"access-token\",\"-w\"]}\n";

// Every case exits 0 with one status line; only authenticated and reason change. An item under the
// local service is not found for the online namespace, a refused keychain gives
// KEYCHAIN_ACCESS_DENIED, and a stored token containing a blank gives TOKEN_EMPTY_OR_MALFORMED.
TEST(AuthStatusEndToEnd, ReadsTheKeychainItemOfTheNamespace) {
  const struct {
    const char* name;
    const char* keychain;  // file content; nullptr: no file yet
    bool deny;
    const char* data;
  } cases[] = {
      {"signed in",
       R"j([{"service":"Quellmarch CLI (online)","account":"access-token","password":"tok-e2e-123"}])j", false,
       R"({"authenticated":true,"environment":"online","token_namespace":"online"})"},
      {"no keychain item", nullptr, false,
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"TOKEN_NOT_FOUND"})"},
      {"item of the other namespace only",
       R"j([{"service":"Quellmarch CLI (local)","account":"access-token","password":"tok-e2e-123"}])j", false,
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"TOKEN_NOT_FOUND"})"},
      {"keychain refuses",
       R"j([{"service":"Quellmarch CLI (online)","account":"access-token","password":"tok-e2e-123"}])j", true,
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"KEYCHAIN_ACCESS_DENIED"})"},
      {"stored token has a blank",
       R"j([{"service":"Quellmarch CLI (online)","account":"access-token","password":"tok e2e"}])j", false,
       R"({"authenticated":false,"environment":"online","token_namespace":"online","reason":"TOKEN_EMPTY_OR_MALFORMED"})"},
  };
  for (const auto& c : cases) {
    // A fresh TempDir per case keeps keychain files and logs from carrying over between cases.
    TempDir home;
    auto env = cleanEnvironment(home.path());
    env["QUELLMARCH_TEST_KEYCHAIN"] = home.path() + "/keychain.json";
    env["QUELLMARCH_TEST_KEYCHAIN_LOG"] = home.path() + "/keychain.log";
    if (c.keychain) home.write("keychain.json", c.keychain);
    if (c.deny) env["QUELLMARCH_TEST_KEYCHAIN_DENY"] = "1";

    const ProcessResult r = runClient({"auth", "status", "--json"}, env);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.out, authStatusLine(c.data)) << c.name;
    // One read, with the item named on the command line and nothing secret.
    EXPECT_EQ(home.read("keychain.log"), kOnlineLoadCall) << c.name;
    // The token text never appears in the output, even when it was read.
    EXPECT_EQ(r.out.find("tok-e2e"), std::string::npos) << c.name;
  }
}

// With PATH narrowed to the system directories and no keychain file set, a missing keychain tool
// reads as TOKEN_NOT_FOUND with exit 0, not as a failure.
TEST(AuthStatusEndToEnd, WithoutAKeychainToolNoTokenIsFound) {
  TempDir home;
  auto env = cleanEnvironment(home.path());
  env["PATH"] = "/usr/bin:/bin";
  const ProcessResult r = runClient({"auth", "status", "--json"}, env);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, authStatusLine(R"({"authenticated":false,"environment":"online",)"
                                  R"("token_namespace":"online","reason":"TOKEN_NOT_FOUND"})"));
}

}  // namespace
}  // namespace quellmarch::test
