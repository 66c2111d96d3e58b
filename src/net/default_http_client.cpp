/*
 * Holds the process-wide HTTP client that requests are sent through, a curl-backed HttpDoer built
 * during static initialization.
 */
#include "net/default_http_client.h"

#include "net/curl_http_client.h"

namespace quellmarch {

std::shared_ptr<HttpDoer> defaultHTTPClient = NewCurlHttpClient();

}  // namespace quellmarch
