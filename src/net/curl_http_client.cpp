#include "net/curl_http_client.h"

namespace quellmarch {
namespace {

// Placeholder until the libcurl client is built: every request fails to send.
class UnbuiltHttpClient final : public HttpDoer {
 public:
  Result<HttpResponse> Do(const HttpRequest&) override { return Error::New("http client not built"); }
};

}  // namespace

std::shared_ptr<HttpDoer> NewCurlHttpClient() { return std::make_shared<UnbuiltHttpClient>(); }

}  // namespace quellmarch
