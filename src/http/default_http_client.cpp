#include "http/default_http_client.h"

#include "http/curl_http_client.h"

namespace quellmarch {

std::shared_ptr<HttpDoer> defaultHTTPClient = newCurlHttpClient();

}  // namespace quellmarch
