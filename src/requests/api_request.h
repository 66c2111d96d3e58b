// Preparing a request to the API, the one way every path does it: the URL
// checked before anything else, the token as a bearer token, a JSON body
// with its content type.
#pragma once

#include <string>
#include <string_view>

#include "base/context.h"
#include "http/http_doer.h"
#include "json/json_value.h"

namespace quellmarch {

/// How a request's URL must parse before it may be sent.
enum class UrlCheck {
  kWithScheme,  ///< parses and names a scheme
  /// parses: a URL without a scheme goes on to the HTTP client, which
  /// refuses it unsent, as the sign-in has always had it
  kParses,
};

/// Where the content type stands beside the token, each path as its requests
/// have always been sent.
enum class HeaderOrder { kTokenFirst, kContentTypeFirst };

/// What a request to the API is made of.
struct ApiRequestParts {
  std::string method;
  std::string url;
  std::string_view bearerToken;     ///< no Authorization header when empty
  const JsonValue* body = nullptr;  ///< sent as compact JSON with HTML characters escaped, when given
  Context context = Context::background();
  UrlCheck urlCheck = UrlCheck::kWithScheme;
  HeaderOrder headerOrder = HeaderOrder::kTokenFirst;
};

/// Why a request could not be prepared; each path says it in its own words.
enum class RequestFault { kNone, kUnbuildableUrl, kUnencodableBody };

/// Fills `request` from `parts`. Nothing may be sent unless the result is
/// kNone.
RequestFault prepareApiRequest(const ApiRequestParts& parts, HttpRequest& request);

}  // namespace quellmarch
