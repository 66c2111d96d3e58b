// Process-wide values set before the entry point runs and only read after.
// Tests and other callers of ExecuteWithOptions may put other values in place.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "net/http_doer.h"

namespace quellmarch {

/// Reads the SQL given on standard input, to its end.
extern std::function<Result<std::string>()> agentQueryStdin;

/// The HTTP client every network handler is given.
extern std::shared_ptr<HttpDoer> defaultHTTPClient;

}  // namespace quellmarch
