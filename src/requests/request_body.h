// The JSON bodies the client sends. Only the envelope on standard output is
// written without HTML escaping; a request body, like the profile file, has
// "<", ">" and "&" written as \u003c, \u003e and \u0026.
#pragma once

#include <string>

#include "json/json_value.h"

namespace quellmarch {

/// Appends `body` to `out` in compact form with HTML escaping. False when
/// memory ran out on the way: a body too large to encode is an encoding
/// failure of the request, which each caller reports in its own words.
bool encodeRequestBody(const JsonValue& body, std::string& out);

}  // namespace quellmarch
