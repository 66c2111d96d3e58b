// Request URLs. The query is encoded by hand rather than through a URL
// library because its exact bytes are fixed: keys sorted, a blank as "+" and
// every other byte outside the unreserved set percent-encoded.
#include "requests/request_path_endpoint.h"

#include "base/url_reference.h"

namespace quellmarch {
namespace {

bool unreserved(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
         b == '.' || b == '~';
}

void appendQueryText(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (unreserved(b)) {
      out.push_back(c);
    } else if (b == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
}

}  // namespace

std::string trimTrailingSlashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

std::string encodeQuery(const QueryValues& values) {
  // std::map keeps its keys in ascending byte order already.
  std::string out;
  for (const auto& [key, list] : values) {
    for (const std::string& value : list) {
      if (!out.empty()) out.push_back('&');
      appendQueryText(out, key);
      out.push_back('=');
      appendQueryText(out, value);
    }
  }
  return out;
}

std::string buildEndpoint(std::string_view apiUrl, std::string_view path, const QueryValues* values) {
  std::string endpoint = trimTrailingSlashes(apiUrl);
  endpoint += path;
  if (values != nullptr && !values->empty()) {
    endpoint.push_back('?');
    endpoint += encodeQuery(*values);
  }
  return endpoint;
}

bool endpointParses(std::string_view url) {
  const Result<boost::urls::url_view> parsed = parseUrlReference(url);
  return parsed.ok() && parsed.value.has_scheme();
}

}  // namespace quellmarch
