// Whole numbers typed by a person or set in the environment: limits, day
// counts, seconds, the parts of a version.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quellmarch {

/// A signed 64-bit decimal: an optional "+" or "-", then one or more ASCII
/// digits and nothing else. Nothing when the text is not such a number or is
/// outside the 64-bit range.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

}  // namespace quellmarch
