// The platform HTTP client, over libcurl.
#pragma once

#include <memory>

#include "http/http_doer.h"

namespace quellmarch {

/// The platform HTTP client: no overall time-out, deadlines from each
/// request's context, TLS with the system trust store, proxies from the
/// environment, at most 10 redirects followed by our own loop.
///
/// `doRequest` fails only when no final status line arrived (name resolution,
/// connection, TLS, an unsupported scheme, an ended context, too many
/// redirects, a header that would break the request apart). A failure after
/// the status line leaves the answer in place with `bodyError` set; so does
/// an answer in a content coding other than gzip, the only one offered,
/// whose body is then not read. Bodies are read whole, without a size limit.
/// When a request ends because its context's deadline passed, the context
/// reports that by the time `doRequest` returns.
std::shared_ptr<HttpDoer> newCurlHttpClient();

}  // namespace quellmarch
