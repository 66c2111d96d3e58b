// The lookup of environment variables. When an override map is given (even an
// empty one) it replaces the process environment for every name, HOME
// included; a missing key reads as empty text.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace quellmarch {

using EnvMap = std::map<std::string, std::string>;
/// Gives a variable's value; empty text when unset.
using Getenv = std::function<std::string(const std::string& name)>;

/// The lookup for an override map, or for the process environment when `env` is null.
Getenv getenvFrom(const EnvMap* env);

}  // namespace quellmarch
