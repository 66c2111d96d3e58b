/*
 * Drives `config show`, `config use` and `config set-url` through the built client and checks each
 * stdout envelope byte for byte, along with empty stderr and the exit status. The first test
 * starts from an empty temporary home. It walks the profile from the build default through `use
 * local`, which creates the file and its folders with private permissions, and then `set-url`,
 * before showing environment variables overriding the stored values. The second test covers an
 * explicit QUELLMARCH_CONFIG_FILE, the https rule for the online profile, and an environment
 * without HOME.
 */
#include <gtest/gtest.h>

#include "support/config_envelopes.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// Tags failures with args[1], the subcommand word, so every caller passes at least two words.
void expectRun(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               const std::string& out, int status) {
  const ProcessResult r = runClient(args, env);
  EXPECT_EQ(r.out, out) << args[1];
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, status);
}

TEST(ConfigEndToEnd, ProfileLifecycleUnderHome) {
  TempDir home;
  const auto env = cleanEnvironment(home.path());
  expectRun({"config", "show", "--json"}, env,
            successLine("quellmarch config show", configShowData("https://quellmarch.example", "build-default", "online")),
            0);

  expectRun({"config", "use", "local"}, env, successLine("quellmarch config use", "{\"environment\":\"local\"}"), 0);
  EXPECT_EQ(home.read(".config/quellmarch/config.json"), "{\n  \"active_environment\": \"local\"\n}");
  // Both new folders are owner-only (0700) and the file is owner read/write (0600).
  EXPECT_EQ(permissionBits(home.path() + "/.config"), 0700u);
  EXPECT_EQ(permissionBits(home.path() + "/.config/quellmarch"), 0700u);
  EXPECT_EQ(permissionBits(home.path() + "/.config/quellmarch/config.json"), 0600u);
  expectRun({"config", "show", "--json"}, env,
            successLine("quellmarch config show", configShowData("http://127.0.0.1:3000", "stored-profile", "local")),
            0);

  expectRun({"config", "set-url", "local", "http://127.0.0.1:4010/base"}, env,
            successLine("quellmarch config set-url",
                        "{\"environment\":\"local\",\"url\":\"http://127.0.0.1:4010/base\"}"),
            0);
  EXPECT_EQ(home.read(".config/quellmarch/config.json"),
            "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n"
            "      \"url\": \"http://127.0.0.1:4010/base\"\n    }\n  }\n}");
  expectRun({"config", "show", "--json"}, env,
            successLine("quellmarch config show",
                        configShowData("http://127.0.0.1:4010/base", "stored-profile-url", "local")),
            0);

  // QUELLMARCH_API_URL is shown as given, without validation and with source env-api-url, and
  // QUELLMARCH_ENV=online wins over the stored local choice.
  auto withOverride = env;
  withOverride["QUELLMARCH_API_URL"] = "not a url";
  withOverride["QUELLMARCH_ENV"] = "online";
  expectRun({"config", "show", "--json"}, withOverride,
            successLine("quellmarch config show", configShowData("not a url", "env-api-url", "online")), 0);
}

TEST(ConfigEndToEnd, ExplicitFileAndNoPathAtAll) {
  TempDir dir;
  // The home folder is never created; the explicit config file below is what the client reads.
  auto env = cleanEnvironment(dir.path() + "/unused-home");
  env["QUELLMARCH_CONFIG_FILE"] = dir.write("profile.json", "{\"active_environment\":\"online\",\"profiles\":{"
                                                            "\"online\":{\"url\":\"https://quellmarch.example:443\"}}}");
  expectRun({"config", "show", "--json"}, env,
            successLine("quellmarch config show",
                        configShowData("https://quellmarch.example:443", "stored-profile-url", "online")),
            0);
  // An http URL is refused for the online profile with exit 1.
  expectRun({"config", "set-url", "online", "http://quellmarch.example"}, env,
            failureLine("quellmarch config set-url", "BAD_REQUEST", "online profile url must use https"), 1);

  // Only PATH is set, so no config path can be derived. Writing fails with SERVER_ERROR, while
  // show still succeeds from the build default.
  const std::map<std::string, std::string> noHome{{"PATH", "/usr/bin:/bin"}};
  expectRun({"config", "use", "local"}, noHome,
            failureLine("quellmarch config use", "SERVER_ERROR", "config file path unavailable"), 1);
  expectRun({"config", "show", "--json"}, noHome,
            successLine("quellmarch config show", configShowData("https://quellmarch.example", "build-default", "online")),
            0);
}

}  // namespace
}  // namespace quellmarch::test
