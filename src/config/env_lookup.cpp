/*
 * Builds the variable lookup: a closure holding the map pointer, so the map must outlive the
 * lookup, or one reading the process environment.
 */
#include "config/env_lookup.h"

#include <cstdlib>

namespace quellmarch {

Getenv getenvFrom(const EnvMap* env) {
  if (env != nullptr) {
    return [env](const std::string& name) {
      auto it = env->find(name);
      return it == env->end() ? std::string() : it->second;
    };
  }
  return [](const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
  };
}

}  // namespace quellmarch
