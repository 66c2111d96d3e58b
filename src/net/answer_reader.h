// Reading the server's answers. The rules are the client's own: the first
// JSON value only, member names matched exactly first and then ignoring case,
// the last duplicate winning, invalid UTF-8 and lone surrogates turned into
// U+FFFD, and integer digits beyond 2^53 kept as sent.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "output/envelope.h"
#include "output/json_value.h"

namespace quellmarch {

/// Reads the first JSON value of `text`. On success `*end` (when given) is the
/// offset just after that value; what follows is not looked at.
Result<JsonValue> readFirstJsonValue(std::string_view text, std::size_t* end = nullptr);
/// The same for text the value may keep: an object or array refers to its
/// span of `text` rather than to a copy, which matters for answers of many
/// megabytes.
Result<JsonValue> readFirstJsonValue(std::shared_ptr<const std::string> text, std::size_t* end = nullptr);

/// Decodes a server envelope into a Response: unknown members dropped, a known
/// member of the wrong type an error, a top-level null an empty Response.
Result<Response> decodeAnswer(std::string_view body);
/// The same for a body the Response may keep (its data then refers to it).
Result<Response> decodeAnswer(std::shared_ptr<const std::string> body);

/// Decodes an already read top-level value into a Response, by the rules of
/// decodeAnswer; for callers that check what follows the value themselves.
Result<Response> decodeAnswerValue(JsonValue top);

}  // namespace quellmarch
