// Standard input, read whole. The reader is a process-wide value so that tests
// and other callers of the runner can put their own bytes in its place.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"

namespace quellmarch {

/// Reads the SQL given on standard input, to its end. Set to the process's
/// standard input before the entry point runs.
extern std::function<Result<std::string>()> agentQueryStdin;

}  // namespace quellmarch
