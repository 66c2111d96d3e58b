// The resolved configuration of a run: which server, which environment (and
// so which token namespace), and how sign-in is timed.
#pragma once

#include <string>

#include "base/duration.h"
#include "config/env_lookup.h"

namespace quellmarch {

/// "local" or "online"; also the token namespace.
using Environment = std::string;

struct Config {
  std::string apiUrl;
  std::string apiUrlSource;  ///< env-api-url, env-profile, stored-profile-url, stored-profile, build-default
  quellmarch::Environment environment;
  quellmarch::Environment tokenNamespace;
  Duration loginTimeout = std::chrono::seconds(600);
  Duration pollIntervalOverride{0};
  bool openBrowser = true;
};

struct ProfileFile;

/// Resolves the configuration from `env` (or the process environment when
/// null) and the profile file. Never fails.
Config loadConfig(const EnvMap* env);

/// QUELLMARCH_ENV when valid, else the file's active environment when valid,
/// else the build's default environment.
Environment resolveTokenNamespace(const Getenv& getenv, const ProfileFile& pf);

struct ResolvedUrl {
  std::string url;
  std::string source;
};
/// The server URL and where it came from, for the resolved namespace.
ResolvedUrl resolveApiUrl(const Getenv& getenv, const ProfileFile& pf, const Environment& tokenNamespace);

/// A whole count of seconds read from `key`; `fallback` when the value is
/// empty, not a signed 64-bit decimal, or negative.
Duration secondsEnv(const Getenv& getenv, const std::string& key, Duration fallback);

}  // namespace quellmarch
