// Steps between the parts of checked JSON text (checked_json.h), inline: a
// walk over hundreds of thousands of small objects takes a handful of these
// steps per member, and a call for each would cost more than the bytes
// stepped over. The text was accepted whole, so no step checks anything.
#pragma once

#include <cstddef>
#include <string_view>

namespace quellmarch::checked_walk {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline std::size_t skipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  return pos;
}

/// Where the first member's name of the object whose "{" is at `offset`
/// starts, or where its "}" is when it has none.
inline std::size_t firstMember(std::string_view text, std::size_t offset) { return skipBlanks(text, offset + 1); }

/// Where the value starts of the member whose name ends at `nameEnd` (after
/// its closing quote): past the colon and the blanks around it.
inline std::size_t memberValue(std::string_view text, std::size_t nameEnd) {
  if (text[nameEnd] != ':') nameEnd = skipBlanks(text, nameEnd);
  return skipBlanks(text, nameEnd + 1);
}

/// Where the next member's name (or element) starts after the value ending
/// at `valueEnd`, or where the closing "}" (or "]") is.
inline std::size_t nextMember(std::string_view text, std::size_t valueEnd) {
  if (text[valueEnd] != ',') {
    valueEnd = skipBlanks(text, valueEnd);
    if (text[valueEnd] != ',') return valueEnd;
  }
  return skipBlanks(text, valueEnd + 1);
}

/// Where the number or literal starting at `pos` ends: at the first byte
/// that cannot belong to one.
inline std::size_t scalarEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ',' || c == '}' || c == ']' || isBlank(c)) break;
    ++pos;
  }
  return pos;
}

}  // namespace quellmarch::checked_walk
