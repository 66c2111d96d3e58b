#include "base/url_reference.h"

#include <boost/url/grammar/error.hpp>
#include <boost/url/parse.hpp>

namespace quellmarch {
namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

Result<boost::urls::url_view> parseUrlReference(std::string_view text) {
  const auto parsed = boost::urls::parse_uri_reference(text);
  if (!parsed) return Error::make("parse url: " + parsed.error().message());
  const boost::urls::url_view& url = *parsed;
  if (url.has_authority() && !url.encoded_path().empty() && url.encoded_path().front() != '/') {
    return Error::make("parse url: " + boost::system::error_code(boost::urls::grammar::error::mismatch).message());
  }
  return url;
}

bool hasWebScheme(const boost::urls::url_view& url) {
  return url.has_scheme() &&
         (equalsIgnoringAsciiCase(url.scheme(), "http") || equalsIgnoringAsciiCase(url.scheme(), "https"));
}

}  // namespace quellmarch
