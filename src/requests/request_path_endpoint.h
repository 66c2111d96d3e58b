// Request URLs; shared by every caller that talks to the server.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quellmarch {

/// Query values: key -> values; encoded with keys in ascending byte order.
using QueryValues = std::map<std::string, std::vector<std::string>>;

/// `url` with every trailing "/" removed.
std::string trimTrailingSlashes(std::string_view url);

/// The query text: keys in ascending byte order, one key=value pair per value
/// joined by "&", every byte but ASCII letters, digits and "-_.~" as %XX
/// (upper-case hex), a blank as "+". Empty when there are no values.
std::string encodeQuery(const QueryValues& values);

/// The API URL without its trailing slashes, then `path` unchanged, then "?"
/// and the encoded query when `values` holds at least one key.
std::string buildEndpoint(std::string_view apiUrl, std::string_view path, const QueryValues* values);

/// True when `url` parses (parseUrlReference) and has a scheme. A URL taken
/// unchanged from the environment may not, e.g. with a blank in its host or
/// text glued to its port. Which schemes may be sent to is the client's call.
bool endpointParses(std::string_view url);

}  // namespace quellmarch
