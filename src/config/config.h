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
  std::string APIURL;
  std::string APIURLSource;  ///< env-api-url, env-profile, stored-profile-url, stored-profile, build-default
  quellmarch::Environment Environment;
  quellmarch::Environment TokenNamespace;
  Duration LoginTimeout = std::chrono::seconds(600);
  Duration PollIntervalOverride{0};
  bool OpenBrowser = true;
};

/// Resolves the configuration from `env` (or the process environment when
/// null) and the profile file. Never fails.
Config LoadConfig(const EnvMap* env);

}  // namespace quellmarch
