// The HTTP client of a run. A process-wide value set before the entry point
// runs; tests and other callers of the runner may put another one in place.
// The runner reads it once per run and hands it to the command it runs.
#pragma once

#include <memory>

#include "http/http_doer.h"

namespace quellmarch {

extern std::shared_ptr<HttpDoer> defaultHttpClient;

}  // namespace quellmarch
