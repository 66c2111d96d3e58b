// Reading the server's answers into envelope records, by the rules of the
// JSON reader (json_reader.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_value.h"
#include "output/envelope.h"

namespace quellmarch {

/// Decodes a server envelope into a Response: unknown members dropped, a known
/// member of the wrong type an error, a top-level null an empty Response.
Result<Response> decodeAnswer(std::string_view body);
/// The same for a body the Response may keep (its data then refers to it).
Result<Response> decodeAnswer(std::shared_ptr<const std::string> body);

/// Decodes an already read top-level value into a Response, by the rules of
/// decodeAnswer; for callers that check what follows the value themselves.
Result<Response> decodeAnswerValue(JsonValue top);

}  // namespace quellmarch
