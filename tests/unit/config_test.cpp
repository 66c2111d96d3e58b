/*
 * Tests how loadConfig and config show settle the server URL, environment, profile path and
 * sign-in settings from an environment map and the profile file. The show runs go through
 * executeWithOptions and are compared with one success line built by configShowData from URL,
 * source name and environment. The cases trace the layers in order: QUELLMARCH_API_URL, then
 * QUELLMARCH_ENV choosing a profile, then the file's active environment, then the build default. A
 * stored profile URL is used only when it passes checks like those of set-url. Numeric settings
 * accept only signed or unsigned decimal integers.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/runner.h"
#include "config/config.h"
#include "support/config_envelopes.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::configShowData;
using test::successLine;
using test::TempDir;

// Runs show with the map replacing the process environment, and requires status 0 whatever the
// file holds.
std::string configShow(const EnvMap& env) {
  StringWriter out;
  EXPECT_EQ(executeWithOptions({"config", "show", "--json"}, out, &env, nullptr), 0);
  return out.str();
}

// Source names used below: build-default when nothing chooses; env-profile when QUELLMARCH_ENV
// names local or online, even if a stored URL is used; stored-profile-url when the file's
// environment and stored URL are used; stored-profile when the file chooses but its URL is absent
// or refused; env-api-url when QUELLMARCH_API_URL is set, unchecked. The online host check ignores
// case and accepts :443. A QUELLMARCH_ENV value off by case or a blank is ignored, and so is an
// active environment other than local or online.
TEST(ConfigShow, EveryLayerOfTheServerURL) {
  const struct {
    const char* name;
    EnvMap env;
    std::string file;  ///< profile file text; empty for none
    std::string data;
  } cases[] = {
      {"nothing set", {}, "", configShowData("https://quellmarch.example", "build-default", "online")},
      {"env local", {{"QUELLMARCH_ENV", "local"}}, "", configShowData("http://127.0.0.1:3000", "env-profile", "local")},
      {"env online ignores an http stored url",
       {{"QUELLMARCH_ENV", "online"}},
       R"({"profiles":{"online":{"url":"http://127.0.0.1:3000"}}})",
       configShowData("https://quellmarch.example", "env-profile", "online")},
      {"env online uses a passing stored url",
       {{"QUELLMARCH_ENV", "online"}},
       R"({"active_environment":"local","profiles":{"online":{"url":"https://QUELLMARCH.example:443/v"}}})",
       configShowData("https://QUELLMARCH.example:443/v", "env-profile", "online")},
      {"env beats the file's active environment",
       {{"QUELLMARCH_ENV", "local"}},
       R"({"active_environment":"online","profiles":{"online":{"url":"https://quellmarch.example/x"}}})",
       configShowData("http://127.0.0.1:3000", "env-profile", "local")},
      {"stored local url",
       {},
       R"({"active_environment":"local","profiles":{"local":{"url":"http://localhost:4000"}}})",
       configShowData("http://localhost:4000", "stored-profile-url", "local")},
      {"stored local url without scheme is passed over",
       {},
       R"({"active_environment":"local","profiles":{"local":{"url":"localhost:4000"}}})",
       configShowData("http://127.0.0.1:3000", "stored-profile", "local")},
      {"invalid env names are ignored",
       {{"QUELLMARCH_ENV", "LOCAL"}},
       R"({"active_environment":"local","profiles":{"local":{"url":"http://localhost:4000"}}})",
       configShowData("http://localhost:4000", "stored-profile-url", "local")},
      {"env with a blank", {{"QUELLMARCH_ENV", "local "}}, "", configShowData("https://quellmarch.example", "build-default", "online")},
      {"env Local", {{"QUELLMARCH_ENV", "Local"}}, "", configShowData("https://quellmarch.example", "build-default", "online")},
      {"active staging is ignored",
       {},
       R"({"active_environment":"staging","profiles":{"staging":{"url":"http://s"}}})",
       configShowData("https://quellmarch.example", "build-default", "online")},
      {"api url is used unchecked",
       {{"QUELLMARCH_API_URL", "not a url"}, {"QUELLMARCH_ENV", "local"}},
       "",
       configShowData("not a url", "env-api-url", "local")},
      {"api url of one blank",
       {{"QUELLMARCH_API_URL", " "}},
       R"({"active_environment":"local"})",
       configShowData(" ", "env-api-url", "local")},
      {"a corrupt file reads as none",
       {},
       R"({"active_environment":"local")",
       configShowData("https://quellmarch.example", "build-default", "online")},
      {"a wrongly typed member keeps the others",
       {},
       R"({"active_environment":"local","profiles":"x"})",
       configShowData("http://127.0.0.1:3000", "stored-profile", "local")},
      {"member names in other capitals",
       {},
       R"({"Active_Environment":"local","PROFILES":{"local":{"Url":"https://h/a\u0026b"}}})",
       configShowData("https://h/a&b", "stored-profile-url", "local")},
  };
  for (const auto& c : cases) {
    TempDir dir;
    EnvMap env = c.env;
    // Each case points QUELLMARCH_CONFIG_FILE into its own directory, so a case with empty file
    // text reads a missing file.
    env["QUELLMARCH_CONFIG_FILE"] = dir.path() + "/config.json";
    if (!c.file.empty()) dir.write("config.json", c.file);
    EXPECT_EQ(configShow(env), successLine("quellmarch config show", c.data)) << c.name;
  }
}

TEST(ConfigShow, ProfilePathFromXdgOrHome) {
  TempDir dir;
  dir.write("xdg/quellmarch/config.json", R"({"active_environment":"local"})");
  dir.write("home/.config/quellmarch/config.json",
            R"({"active_environment":"local","profiles":{"local":{"url":"http://home:1"}}})");
  const std::string home = dir.path() + "/home";
  EXPECT_EQ(configShow({{"HOME", home}, {"XDG_CONFIG_HOME", dir.path() + "/xdg/"}}),
            successLine("quellmarch config show", configShowData("http://127.0.0.1:3000", "stored-profile", "local")));
  EXPECT_EQ(configShow({{"HOME", home}}),
            successLine("quellmarch config show", configShowData("http://home:1", "stored-profile-url", "local")));
}

// With a null map, loadConfig reads the real process environment set here. An empty map hides all
// of it, giving the online defaults, a 600-second timeout, no poll override and the browser on.
TEST(ConfigLoad, OverrideMapHidesTheProcessEnvironment) {
  TempDir dir;
  dir.write(".config/quellmarch/config.json", R"({"active_environment":"local"})");
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ASSERT_EQ(::setenv("HOME", dir.path().c_str(), 1), 0);
  ASSERT_EQ(::setenv("QUELLMARCH_LOGIN_TIMEOUT_SECONDS", "5", 1), 0);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("QUELLMARCH_CONFIG_FILE");
  ::unsetenv("QUELLMARCH_ENV");
  ::unsetenv("QUELLMARCH_API_URL");
  const Config fromProcess = loadConfig(nullptr);
  EXPECT_EQ(fromProcess.environment, "local");
  EXPECT_EQ(fromProcess.apiUrlSource, "stored-profile");
  EXPECT_EQ(fromProcess.loginTimeout, std::chrono::seconds(5));

  const EnvMap empty;
  const Config fromEmptyMap = loadConfig(&empty);
  EXPECT_EQ(fromEmptyMap.environment, "online");
  EXPECT_EQ(fromEmptyMap.tokenNamespace, "online");
  EXPECT_EQ(fromEmptyMap.apiUrl, "https://quellmarch.example");
  EXPECT_EQ(fromEmptyMap.apiUrlSource, "build-default");
  EXPECT_EQ(fromEmptyMap.loginTimeout, std::chrono::seconds(600));
  EXPECT_EQ(fromEmptyMap.pollIntervalOverride, Duration{0});
  EXPECT_TRUE(fromEmptyMap.openBrowser);
  ::unsetenv("QUELLMARCH_LOGIN_TIMEOUT_SECONDS");
  if (oldHome != nullptr) ::setenv("HOME", savedHome.c_str(), 1);
}

// Each value is tried as both login timeout and poll interval. An optional single sign, digits and
// leading zeros are accepted, and "-0" is zero. Blanks, units, fractions, hex, exponents,
// underscores, negative non-zero values, a non-ASCII digit, or a value past the 64-bit range fall
// back. 9223372036 seconds still fits in Duration, while 9223372037 up to 9223372036854775807
// saturate to Duration::max().
TEST(ConfigLoad, SignInTimings) {
  const Duration fallback = std::chrono::seconds(600);
  const struct {
    std::string value;
    Duration expected;
  } cases[] = {
      {"", fallback},
      {"0", Duration{0}},
      {"-0", Duration{0}},
      {"+0", Duration{0}},
      {"000", Duration{0}},
      {"-1", fallback},
      {"+30", std::chrono::seconds(30)},
      {"030", std::chrono::seconds(30)},
      {" 30", fallback},
      {"30 ", fallback},
      {"30s", fallback},
      {"1.5", fallback},
      {"1_000", fallback},
      {"0x10", fallback},
      {"1e3", fallback},
      {"+", fallback},
      {"--1", fallback},
      {"\xef\xbc\x93", fallback},  // a full-width digit
      {"99999999999999999999", fallback},
      {"9223372036", std::chrono::seconds(9223372036)},
      {"9223372037", Duration::max()},
      {"9223372036854775807", Duration::max()},
      {"9223372036854775808", fallback},
  };
  for (const auto& c : cases) {
    const EnvMap env{{"QUELLMARCH_LOGIN_TIMEOUT_SECONDS", c.value}, {"QUELLMARCH_POLL_INTERVAL_SECONDS", c.value}};
    const Config config = loadConfig(&env);
    EXPECT_EQ(config.loginTimeout.count(), c.expected.count()) << c.value;
    // The poll interval's fallback is Duration{0}, meaning no override, so a refused value and a
    // parsed zero look the same there.
    EXPECT_EQ(config.pollIntervalOverride.count(), (c.expected == fallback ? Duration{0} : c.expected).count())
        << c.value;
  }
}

// Only the exact text "0" turns the browser off, so "00" and " 0" leave it on.
TEST(ConfigLoad, OnlyZeroSwitchesTheBrowserOff) {
  const struct {
    std::string value;
    bool open;
  } cases[] = {{"0", false}, {"", true}, {"1", true}, {"false", true}, {"no", true}, {"00", true}, {" 0", true}};
  for (const auto& c : cases) {
    const EnvMap env{{"QUELLMARCH_OPEN_BROWSER", c.value}};
    EXPECT_EQ(loadConfig(&env).openBrowser, c.open) << c.value;
  }
}

}  // namespace
}  // namespace quellmarch
