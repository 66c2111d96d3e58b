#include <gtest/gtest.h>

#include "support/config_envelopes.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

void ExpectRun(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               const std::string& out, int status) {
  const ProcessResult r = RunClient(args, env);
  EXPECT_EQ(r.out, out) << args[1];
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, status);
}

TEST(ConfigEndToEnd, ProfileLifecycleUnderHome) {
  TempDir home;
  const auto env = CleanEnvironment(home.path());
  ExpectRun({"config", "show", "--json"}, env,
            SuccessLine("quellmarch config show", ConfigShowData("https://quellmarch.example", "build-default", "online")),
            0);

  ExpectRun({"config", "use", "local"}, env, SuccessLine("quellmarch config use", "{\"environment\":\"local\"}"), 0);
  EXPECT_EQ(home.Read(".config/quellmarch/config.json"), "{\n  \"active_environment\": \"local\"\n}");
  EXPECT_EQ(PermissionBits(home.path() + "/.config"), 0700u);
  EXPECT_EQ(PermissionBits(home.path() + "/.config/quellmarch"), 0700u);
  EXPECT_EQ(PermissionBits(home.path() + "/.config/quellmarch/config.json"), 0600u);
  ExpectRun({"config", "show", "--json"}, env,
            SuccessLine("quellmarch config show", ConfigShowData("http://127.0.0.1:3000", "stored-profile", "local")),
            0);

  ExpectRun({"config", "set-url", "local", "http://127.0.0.1:4010/base"}, env,
            SuccessLine("quellmarch config set-url",
                        "{\"environment\":\"local\",\"url\":\"http://127.0.0.1:4010/base\"}"),
            0);
  EXPECT_EQ(home.Read(".config/quellmarch/config.json"),
            "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n"
            "      \"url\": \"http://127.0.0.1:4010/base\"\n    }\n  }\n}");
  ExpectRun({"config", "show", "--json"}, env,
            SuccessLine("quellmarch config show",
                        ConfigShowData("http://127.0.0.1:4010/base", "stored-profile-url", "local")),
            0);

  auto withOverride = env;
  withOverride["QUELLMARCH_API_URL"] = "not a url";
  withOverride["QUELLMARCH_ENV"] = "online";
  ExpectRun({"config", "show", "--json"}, withOverride,
            SuccessLine("quellmarch config show", ConfigShowData("not a url", "env-api-url", "online")), 0);
}

TEST(ConfigEndToEnd, ExplicitFileAndNoPathAtAll) {
  TempDir dir;
  auto env = CleanEnvironment(dir.path() + "/unused-home");
  env["QUELLMARCH_CONFIG_FILE"] = dir.Write("profile.json", "{\"active_environment\":\"online\",\"profiles\":{"
                                                            "\"online\":{\"url\":\"https://quellmarch.example:443\"}}}");
  ExpectRun({"config", "show", "--json"}, env,
            SuccessLine("quellmarch config show",
                        ConfigShowData("https://quellmarch.example:443", "stored-profile-url", "online")),
            0);
  ExpectRun({"config", "set-url", "online", "http://quellmarch.example"}, env,
            FailureLine("quellmarch config set-url", "BAD_REQUEST", "online profile url must use https"), 1);

  const std::map<std::string, std::string> noHome{{"PATH", "/usr/bin:/bin"}};
  ExpectRun({"config", "use", "local"}, noHome,
            FailureLine("quellmarch config use", "SERVER_ERROR", "config file path unavailable"), 1);
  ExpectRun({"config", "show", "--json"}, noHome,
            SuccessLine("quellmarch config show", ConfigShowData("https://quellmarch.example", "build-default", "online")),
            0);
}

}  // namespace
}  // namespace quellmarch::test
