#pragma once

#include <string>

#include "config/env_lookup.h"
#include "output/writer.h"

namespace quellmarch {

/// `config use <environment>`: makes the environment the active one.
int executeConfigUse(Writer& out, const std::string& envArg, const EnvMap* env);
/// `config set-url <environment> <url>`: stores the environment's server URL.
int executeConfigSetUrl(Writer& out, const std::string& envArg, const std::string& urlArg, const EnvMap* env);

}  // namespace quellmarch
