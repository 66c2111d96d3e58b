#pragma once

#include <memory>

#include "net/http_doer.h"

namespace quellmarch {

/// The platform HTTP client: no overall time-out, deadlines from each
/// request's context, TLS with the system trust store, proxies from the
/// environment, at most 10 redirects followed by our own loop.
std::shared_ptr<HttpDoer> NewCurlHttpClient();

}  // namespace quellmarch
