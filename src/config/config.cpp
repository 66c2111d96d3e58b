#include "config/config.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "base/whole_number.h"
#include "config/profile_file.h"
#include "config/url_rules.h"

namespace quellmarch {
namespace {

/// The stored URL for `env` when it passes the environment's rule.
const std::string* usableStoredUrl(const ProfileFile& pf, const Environment& env) {
  auto it = pf.profiles.find(env);
  if (it == pf.profiles.end() || !validStoredProfileUrl(env, it->second.url)) return nullptr;
  return &it->second.url;
}

}  // namespace

Duration secondsEnv(const Getenv& getenv, const std::string& key, Duration fallback) {
  const std::string raw = getenv(key);
  const std::optional<std::int64_t> seconds = parseWholeNumber(raw);
  if (!seconds || *seconds < 0) return fallback;
  // Counts beyond what nanoseconds can hold saturate: a longer deadline than
  // the longest one representable cannot be told apart from it.
  constexpr long long kMaxSeconds = std::numeric_limits<Duration::rep>::max() / 1000000000LL;
  if (*seconds > kMaxSeconds) return Duration::max();
  return std::chrono::seconds(*seconds);
}

Environment resolveTokenNamespace(const Getenv& getenv, const ProfileFile& pf) {
  const std::string fromEnv = getenv("QUELLMARCH_ENV");
  if (validEnvironment(fromEnv)) return fromEnv;
  if (validEnvironment(pf.activeEnvironment)) return pf.activeEnvironment;
  return buildDefaultEnvironment();
}

ResolvedUrl resolveApiUrl(const Getenv& getenv, const ProfileFile& pf, const Environment& tokenNamespace) {
  const std::string override = getenv("QUELLMARCH_API_URL");
  if (!override.empty()) return {override, "env-api-url"};
  const std::string fromEnv = getenv("QUELLMARCH_ENV");
  if (validEnvironment(fromEnv)) {
    if (const std::string* stored = usableStoredUrl(pf, fromEnv)) return {*stored, "env-profile"};
    return {buildDefaultUrlFor(fromEnv), "env-profile"};
  }
  if (validEnvironment(pf.activeEnvironment)) {
    if (const std::string* stored = usableStoredUrl(pf, pf.activeEnvironment)) return {*stored, "stored-profile-url"};
    return {buildDefaultUrlFor(pf.activeEnvironment), "stored-profile"};
  }
  return {buildDefaultUrlFor(tokenNamespace), "build-default"};
}

Config loadConfig(const EnvMap* env) {
  const Getenv getenv = getenvFrom(env);
  // A profile file that cannot be read or decoded still gives what it could:
  // the configuration never fails, only the config commands report the file.
  const ProfileFile pf = loadProfileFile(getenv).value;
  Config config;
  const Environment tokenNamespace = resolveTokenNamespace(getenv, pf);
  ResolvedUrl url = resolveApiUrl(getenv, pf, tokenNamespace);
  config.apiUrl = std::move(url.url);
  config.apiUrlSource = std::move(url.source);
  config.loginTimeout = secondsEnv(getenv, "QUELLMARCH_LOGIN_TIMEOUT_SECONDS", std::chrono::seconds(600));
  config.pollIntervalOverride = secondsEnv(getenv, "QUELLMARCH_POLL_INTERVAL_SECONDS", Duration{0});
  config.openBrowser = getenv("QUELLMARCH_OPEN_BROWSER") != "0";
  config.environment = tokenNamespace;
  config.tokenNamespace = tokenNamespace;
  return config;
}

}  // namespace quellmarch
