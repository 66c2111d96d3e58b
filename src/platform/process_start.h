#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

namespace quellmarch {

/// Starts `program` (looked up on PATH) with `args`, its standard streams on
/// the null device, and does not wait for it. Replaceable for tests.
extern std::function<Error(const std::string& program, const std::vector<std::string>& args)> execCommand;

}  // namespace quellmarch
