/*
 * Fills an HttpRequest from ApiRequestParts. The URL is checked first. Then the method, URL and
 * context are copied and the headers and body are reset. Finally the JSON body is encoded, and the
 * Content-Type and bearer headers are added in the order the parts ask for.
 */
#include "requests/api_request.h"

#include "base/url_reference.h"
#include "requests/request_body.h"
#include "requests/request_path_endpoint.h"

namespace quellmarch {
namespace {

bool urlPasses(const std::string& url, UrlCheck check) {
  if (check == UrlCheck::kWithScheme) return endpointParses(url);
  return parseUrlReference(url).ok();
}

}  // namespace

RequestFault prepareApiRequest(const ApiRequestParts& parts, HttpRequest& request) {
  // A URL that fails its check returns before the request is touched, so the request stays as the
  // caller had it.
  if (!urlPasses(parts.url, parts.urlCheck)) return RequestFault::kUnbuildableUrl;
  request.method = parts.method;
  request.url = parts.url;
  request.context = parts.context;
  request.headers.clear();
  request.body.clear();
  if (parts.body != nullptr && !encodeRequestBody(*parts.body, request.body)) return RequestFault::kUnencodableBody;

  const bool contentTypeFirst = parts.headerOrder == HeaderOrder::kContentTypeFirst;
  if (parts.body != nullptr && contentTypeFirst) request.headers.emplace_back("Content-Type", "application/json");
  if (!parts.bearerToken.empty()) {
    request.headers.emplace_back("Authorization", "Bearer " + std::string(parts.bearerToken));
  }
  if (parts.body != nullptr && !contentTypeFirst) request.headers.emplace_back("Content-Type", "application/json");
  return RequestFault::kNone;
}

}  // namespace quellmarch
