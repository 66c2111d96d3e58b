/*
 * Parses URI references through Boost.URL, adds one refusal of its own, and tests for the two web
 * schemes by scheme identity rather than by comparing text.
 */
#include "base/url_reference.h"

#include <boost/url/grammar/error.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/scheme.hpp>

namespace quellmarch {
Result<boost::urls::url_view> parseUrlReference(std::string_view text) {
  const auto parsed = boost::urls::parse_uri_reference(text);
  if (!parsed) return Error::make("parse url: " + parsed.error().message());
  const boost::urls::url_view& url = *parsed;
  // A reference with an authority whose path is non-empty and lacks a leading '/' is refused. The
  // grammar mismatch code is reused so the message reads like the parser's own failures.
  if (url.has_authority() && !url.encoded_path().empty() && url.encoded_path().front() != '/') {
    return Error::make("parse url: " + boost::system::error_code(boost::urls::grammar::error::mismatch).message());
  }
  return url;
}

bool hasWebScheme(const boost::urls::url_view& url) {
  // The scheme's identity is found regardless of letter case.
  const boost::urls::scheme id = url.scheme_id();
  return id == boost::urls::scheme::http || id == boost::urls::scheme::https;
}

}  // namespace quellmarch
