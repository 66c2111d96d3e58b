// URL validation on arbitrary text. The online rule is what keeps the stored
// token away from other servers, so a URL it accepts must be one that libcurl
// (which sends the request, with its own URL parser) would send over https to
// the production host; and the rules must agree with each other.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "build_info.h"
#include "config/url_rules.h"
#include "platform/unicode_text.h"
#include "requests/request_path_endpoint.h"
#include "require.h"

using namespace quellmarch;
using quellmarch::fuzz::require;

namespace {

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlTextFree {
  void operator()(char* p) const { curl_free(p); }
};

/// The part libcurl reads from `url`, or nothing when it does not parse it.
std::unique_ptr<char, CurlTextFree> curlPart(const std::string& url, CURLUPart part) {
  std::unique_ptr<CURLU, CurlUrlFree> handle(curl_url());
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return nullptr;
  char* text = nullptr;
  if (curl_url_get(handle.get(), part, &text, 0) != CURLUE_OK) return nullptr;
  return std::unique_ptr<char, CurlTextFree>(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const bool valid = validateProfileUrl(raw).ok();
  const bool validLocal = validateProfileUrlForEnvironment("local", raw).ok();
  const bool validOnline = validateProfileUrlForEnvironment("online", raw).ok();

  require(validLocal == valid);
  require(!validOnline || valid);
  require(validStoredProfileUrl("local", raw) == validLocal);
  require(validStoredProfileUrl("online", raw) == validOnline);
  if (!validOnline) return 0;

  // The request the client would make with this URL.
  const std::string endpoint = buildEndpoint(raw, "/api/cli/me", nullptr);
  if (!endpointParses(endpoint)) return 0;
  const auto scheme = curlPart(endpoint, CURLUPART_SCHEME);
  const auto host = curlPart(endpoint, CURLUPART_HOST);
  if (!scheme || !host) return 0;  // libcurl refuses it: nothing is sent
  require(std::string(scheme.get()) == "https");
  require(equalFoldText(host.get(), kProductionHost));
  return 0;
}
