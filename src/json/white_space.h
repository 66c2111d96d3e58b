// JSON's white space, defined once for the reader, the walks over checked
// text and the readers that take a whole text as one value.
#pragma once

#include <cstddef>
#include <string_view>

namespace quellmarch {

/// Space, tab, line feed and carriage return: what JSON allows between tokens.
inline bool isJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The first position from `pos` on that is not JSON white space (the size
/// of `text` when there is none).
inline std::size_t skipJsonWhiteSpace(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isJsonWhiteSpace(text[pos])) ++pos;
  return pos;
}

}  // namespace quellmarch
