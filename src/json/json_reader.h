// Reading JSON text by the client's own rules: the first JSON value only,
// invalid UTF-8 and lone surrogates turned into U+FFFD, and integer digits
// beyond 2^53 kept as sent. An object keeps every member in the order sent,
// duplicates included: the reader never looks at member names. Which member
// fills which field is the rule of the records (record_fields.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_value.h"

namespace quellmarch {

/// Reads the first JSON value of `text`. On success `*end` (when given) is the
/// offset just after that value; what follows is not looked at.
Result<JsonValue> readFirstJsonValue(std::string_view text, std::size_t* end = nullptr);
/// The same for text the value may keep: an object or array refers to its
/// span of `text` rather than to a copy, which matters for answers of many
/// megabytes.
Result<JsonValue> readFirstJsonValue(std::shared_ptr<const std::string> text, std::size_t* end = nullptr);

/// Reads `text` as exactly one JSON value: only white space may follow it.
/// Text after it is an error naming its first character.
Result<JsonValue> readWholeJsonValue(std::string_view text);
/// The same for text the value may keep (see above).
Result<JsonValue> readWholeJsonValue(std::shared_ptr<const std::string> text);

}  // namespace quellmarch
