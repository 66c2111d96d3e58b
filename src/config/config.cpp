#include "config/config.h"

#include <limits>

#include "config/profile_file.h"
#include "config/url_rules.h"

namespace quellmarch {
namespace {

/// The stored URL for `env` when it passes the environment's rule.
const std::string* usableStoredURL(const ProfileFile& pf, const Environment& env) {
  auto it = pf.profiles.find(env);
  if (it == pf.profiles.end() || !validStoredProfileURL(env, it->second.url)) return nullptr;
  return &it->second.url;
}

/// An optional sign and ASCII digits only, fitting a signed 64-bit integer.
bool parseWholeNumber(const std::string& text, long long& value) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (pos == text.size()) return false;
  // Accumulate towards the negative side so the minimum fits too.
  long long result = 0;
  constexpr long long kMin = std::numeric_limits<long long>::min();
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (result < (kMin + digit) / 10) return false;
    result = result * 10 - digit;
  }
  if (!negative) {
    if (result == kMin) return false;
    result = -result;
  }
  value = result;
  return true;
}

}  // namespace

Duration secondsEnv(const Getenv& getenv, const std::string& key, Duration fallback) {
  const std::string raw = getenv(key);
  long long seconds = 0;
  if (raw.empty() || !parseWholeNumber(raw, seconds) || seconds < 0) return fallback;
  // Counts beyond what nanoseconds can hold saturate: a longer deadline than
  // the longest one representable cannot be told apart from it.
  constexpr long long kMaxSeconds = std::numeric_limits<Duration::rep>::max() / 1000000000LL;
  if (seconds > kMaxSeconds) return Duration::max();
  return std::chrono::seconds(seconds);
}

Environment resolveTokenNamespace(const Getenv& getenv, const ProfileFile& pf) {
  const std::string fromEnv = getenv("QUELLMARCH_ENV");
  if (validEnvironment(fromEnv)) return fromEnv;
  if (validEnvironment(pf.activeEnvironment)) return pf.activeEnvironment;
  return buildDefaultEnvironment();
}

ResolvedURL resolveAPIURL(const Getenv& getenv, const ProfileFile& pf, const Environment& tokenNamespace) {
  const std::string override = getenv("QUELLMARCH_API_URL");
  if (!override.empty()) return {override, "env-api-url"};
  const std::string fromEnv = getenv("QUELLMARCH_ENV");
  if (validEnvironment(fromEnv)) {
    if (const std::string* stored = usableStoredURL(pf, fromEnv)) return {*stored, "env-profile"};
    return {buildDefaultURLFor(fromEnv), "env-profile"};
  }
  if (validEnvironment(pf.activeEnvironment)) {
    if (const std::string* stored = usableStoredURL(pf, pf.activeEnvironment)) return {*stored, "stored-profile-url"};
    return {buildDefaultURLFor(pf.activeEnvironment), "stored-profile"};
  }
  return {buildDefaultURLFor(tokenNamespace), "build-default"};
}

Config loadConfig(const EnvMap* env) {
  const Getenv getenv = getenvFrom(env);
  // A profile file that cannot be read or decoded still gives what it could:
  // the configuration never fails, only the config commands report the file.
  const ProfileFile pf = loadProfileFile(getenv).value;
  Config config;
  const Environment tokenNamespace = resolveTokenNamespace(getenv, pf);
  ResolvedURL url = resolveAPIURL(getenv, pf, tokenNamespace);
  config.apiURL = std::move(url.url);
  config.apiURLSource = std::move(url.source);
  config.loginTimeout = secondsEnv(getenv, "QUELLMARCH_LOGIN_TIMEOUT_SECONDS", std::chrono::seconds(600));
  config.pollIntervalOverride = secondsEnv(getenv, "QUELLMARCH_POLL_INTERVAL_SECONDS", Duration{0});
  config.openBrowser = getenv("QUELLMARCH_OPEN_BROWSER") != "0";
  config.environment = tokenNamespace;
  config.tokenNamespace = tokenNamespace;
  return config;
}

}  // namespace quellmarch
