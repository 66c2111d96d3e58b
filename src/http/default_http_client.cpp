/*
 * Gives the process-wide HTTP client its starting value: a libcurl client with the default
 * transfer bounds.
 */
#include "http/default_http_client.h"

#include "http/curl_http_client.h"

namespace quellmarch {

std::shared_ptr<HttpDoer> defaultHttpClient = newCurlHttpClient();

}  // namespace quellmarch
