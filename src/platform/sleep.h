#pragma once

#include <functional>

#include "base/context.h"
#include "base/duration.h"

namespace quellmarch {

/// Sleeps for `d` (1 ms when zero or less), ending early with the context's
/// error when the context ends first. Replaceable for tests.
extern std::function<Error(const Context& ctx, Duration d)> sleepContext;

}  // namespace quellmarch
