/*
 * Tests loadAccessToken, which returns either an override token from the environment or the token
 * held in a token store, and withholds the stored one when the API URL comes from the environment
 * and is not trusted. Each table case builds an environment map, points HOME at an empty temporary
 * directory so no profile file takes part, and fills a fresh fake store. It then checks the
 * returned value, the error kind and how many times the store's Load ran. Separate tests cover
 * store errors, a null store, and a call with no map at all, which takes its variables from the
 * process environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "auth/auth_errors.h"
#include "build_info.h"
#include "requests/request_path.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

// Copied into a std::string so cases can join it with schemes, ports and paths.
const std::string kHost(kProductionHost);

// Upper-cases ASCII letters only and leaves every other byte as it is, so "api.host" becomes
// "API.HOST". The case with port 443 uses it to show that host matching ignores letter case.
std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

struct TokenCase {
  std::string name;
  // Variables for this case only; the loop adds HOME afterwards.
  EnvMap variables;
  std::string stored;  ///< what the store holds
  std::string token;   ///< the expected token; empty when an error is expected
  const Error* error;  ///< the expected error value, or nullptr
  bool storeRead;      ///< whether the store's Load runs
};

TEST(LoadAccessToken, StoredTokenWithheldOnlyFromAnUntrustedEnvironmentUrl) {
  test::TempDir home;  // no profile file in it
  // In the first three cases the URL is refused before the store is read, which is why storeRead
  // is false. A "not a url" value is refused even with QUELLMARCH_ENV set to online.
  const TokenCase cases[] = {
      {"env url on another host, online namespace",
       {{"QUELLMARCH_API_URL", "http://127.0.0.1:3000"}}, "stored-tok", "", &kErrTokenWithheldForUntrustedUrl, false},
      {"env url over http on the production host",
       {{"QUELLMARCH_API_URL", "http://" + kHost}}, "stored-tok", "", &kErrTokenWithheldForUntrustedUrl, false},
      {"env url that is no url at all",
       {{"QUELLMARCH_API_URL", "not a url"}, {"QUELLMARCH_ENV", "online"}}, "stored-tok", "",
       &kErrTokenWithheldForUntrustedUrl, false},
      {"env url on the production host", {{"QUELLMARCH_API_URL", "https://" + kHost + "/"}}, "stored-tok", "stored-tok",
       nullptr, true},
      {"env url on the production host, capitals and port 443",
       {{"QUELLMARCH_API_URL", "https://" + upperCase(kHost) + ":443"}}, "stored-tok", "stored-tok", nullptr, true},
      {"env url, local namespace",
       {{"QUELLMARCH_API_URL", "http://127.0.0.1:3000"}, {"QUELLMARCH_ENV", "local"}}, "stored-tok", "stored-tok",
       nullptr, true},
      {"url from the local environment", {{"QUELLMARCH_ENV", "local"}}, "stored-tok", "stored-tok", nullptr, true},
      {"build default", {}, "stored-tok", "stored-tok", nullptr, true},
      // An override token decides alone, even where the stored one is withheld.
      {"usable override token",
       {{"QUELLMARCH_API_URL", "http://127.0.0.1:3000"}, {"QUELLMARCH_ACCESS_TOKEN", "override-tok"}}, "stored-tok",
       "override-tok", nullptr, false},
      {"override token with a line end",
       {{"QUELLMARCH_ACCESS_TOKEN", "override-tok\n"}}, "stored-tok", "", &kErrTokenEmptyOrMalformed, false},
      {"override token with the scheme word", {{"QUELLMARCH_ACCESS_TOKEN", "Bearer tok"}}, "stored-tok", "",
       &kErrTokenEmptyOrMalformed, false},
      {"empty override token counts as absent", {{"QUELLMARCH_ACCESS_TOKEN", ""}}, "stored-tok", "stored-tok",
       nullptr, true},
      {"stored token of the wrong shape", {}, " stored-tok", "", &kErrTokenEmptyOrMalformed, true},
      {"empty stored token", {}, "", "", &kErrTokenEmptyOrMalformed, true},
  };
  // A new store per case, so loadCalls counts only this case's call.
  for (const TokenCase& c : cases) {
    EnvMap env = c.variables;
    // Set after the case's variables, so HOME always names the empty directory whatever a case
    // holds.
    env["HOME"] = home.path();
    test::FakeTokenStore store;
    store.token = c.stored;
    const Result<std::string> r = loadAccessToken(&env, &store);
    // Compared even when an error is expected, which requires an error to leave the value empty.
    EXPECT_EQ(r.value, c.token) << c.name;
    if (c.error != nullptr) {
      EXPECT_TRUE(r.error.is(*c.error)) << c.name << ": " << r.error.text();
    } else {
      EXPECT_TRUE(r.ok()) << c.name << ": " << r.error.text();
    }
    // Withheld and override cases expect no Load at all. Every other case expects exactly one.
    EXPECT_EQ(store.loadCalls, c.storeRead ? 1 : 0) << c.name;
  }
}

TEST(LoadAccessToken, StoreFailuresAndNoStore) {
  test::TempDir home;
  const EnvMap env = {{"HOME", home.path()}};

  // With no store there is nothing to read, so the result is kErrTokenNotFound with an empty
  // value.
  const Result<std::string> none = loadAccessToken(&env, nullptr);
  EXPECT_TRUE(none.error.is(kErrTokenNotFound));
  EXPECT_EQ(none.value, "");

  // A store error comes back unchanged, wrapping included.
  test::FakeTokenStore store;
  store.token = "stored-tok";
  // The wrapped error keeps its kind for is(), while text() gives only the wrapping message, as
  // the two checks below show.
  store.loadError = Error::wrap(kErrKeychainAccessDenied, "security: exit status 51");
  const Result<std::string> denied = loadAccessToken(&env, &store);
  EXPECT_EQ(denied.error.text(), "security: exit status 51");
  EXPECT_TRUE(denied.error.is(kErrKeychainAccessDenied));
  EXPECT_EQ(denied.value, "");
}

TEST(LoadAccessToken, WithoutAnOverrideMapTheTokenVariableIsNotRead) {
  // Keeps whether a variable was set at all, so that restoring can unset one that was absent
  // rather than leave it set to an empty string.
  struct SavedVariable {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<SavedVariable> saved;
  test::TempDir home;
  // The URL, config file and XDG variables are set to empty strings, and QUELLMARCH_ENV is local,
  // which the table above shows makes the stored token usable. The token variable holds a value
  // that must not win.
  const std::pair<const char*, std::string> variables[] = {
      {"QUELLMARCH_ACCESS_TOKEN", "process-tok"}, {"QUELLMARCH_API_URL", ""}, {"QUELLMARCH_ENV", "local"},
      {"QUELLMARCH_CONFIG_FILE", ""},            {"XDG_CONFIG_HOME", ""},    {"HOME", home.path()}};
  for (const auto& [name, value] : variables) {
    const char* old = std::getenv(name);
    saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }

  test::FakeTokenStore store;
  store.token = "stored-tok";
  // With a null map the function reads the process environment. The stored token being returned
  // shows that the process's QUELLMARCH_ACCESS_TOKEN is not read.
  const Result<std::string> r = loadAccessToken(nullptr, &store);

  // Restored before the checks, so later tests get the original environment back whatever the
  // result was.
  for (const SavedVariable& v : saved) {
    if (v.value) {
      ::setenv(v.name.c_str(), v.value->c_str(), 1);
    } else {
      ::unsetenv(v.name.c_str());
    }
  }
  EXPECT_TRUE(r.ok()) << r.error.text();
  EXPECT_EQ(r.value, "stored-tok");
}

}  // namespace
}  // namespace quellmarch
