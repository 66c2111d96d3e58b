// The HTTP client seam: one operation that sends a request and gives the
// response, or an error when no response arrived.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"

namespace quellmarch {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  ///< absolute
  HttpHeaders headers;
  Context context = Context::background();
  std::string body;  ///< sent when not empty
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  std::string body;
  /// Set when the status line arrived but reading the body failed; callers
  /// treat such an answer as invalid, not as unreachable.
  Error bodyError;
};

class HttpDoer {
 public:
  virtual ~HttpDoer() = default;
  /// Fails only when no response (no status line) was received.
  virtual Result<HttpResponse> doRequest(const HttpRequest& request) = 0;
};

}  // namespace quellmarch
