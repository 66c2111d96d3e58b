#include "config/config.h"

#include "build_info.h"

namespace quellmarch {

// Placeholder until the configuration layers are built: the build defaults.
Config LoadConfig(const EnvMap*) {
  Config config;
  config.Environment = std::string(DefaultEnvironment);
  config.TokenNamespace = config.Environment;
  config.APIURL = std::string(DefaultAPIURL);
  config.APIURLSource = "build-default";
  return config;
}

}  // namespace quellmarch
