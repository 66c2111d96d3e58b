// The one URL parse of the program. Every URL taken from the user or the
// server (API URLs, request endpoints, verification addresses) is read here,
// so a text that is refused in one place is refused in all of them.
#pragma once

#include <string_view>

#include <boost/url/url_view.hpp>

#include "base/result.h"

namespace quellmarch {

/// Parses `text` as an RFC 3986 URI reference, absolute or relative. Failures
/// read "parse url: " and the parser's message. Text glued to the port
/// ("http://h:abc", "https://h:443evil") fails as "parse url: mismatch":
/// this Boost.URL version reads it as a port followed by a path without its
/// leading "/", which no RFC 3986 reference has. The view refers to `text`.
Result<boost::urls::url_view> parseUrlReference(std::string_view text);

/// True when `url` has the scheme http or https, in any letter case: the only
/// URLs a request is sent to.
bool hasWebScheme(const boost::urls::url_view& url);

}  // namespace quellmarch
