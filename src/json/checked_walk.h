// Steps between the parts of checked JSON text (checked_json.h), inline: a
// walk over hundreds of thousands of small objects takes a handful of these
// steps per member, and a call for each would cost more than the bytes
// stepped over. The text was accepted whole, so no step checks anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/white_space.h"
#include "platform/byte_scan.h"

namespace quellmarch::checked_walk {

/// Where the first part of the object or array whose opening bracket is at
/// `offset` starts (a member's name, an element), or where its closing one is
/// when it has none.
inline std::size_t firstPart(std::string_view text, std::size_t offset) { return skipJsonWhiteSpace(text, offset + 1); }

/// Where the value starts of the member whose name ends at `nameEnd` (after
/// its closing quote): past the colon and the blanks around it.
inline std::size_t memberValue(std::string_view text, std::size_t nameEnd) {
  if (text[nameEnd] != ':') nameEnd = skipJsonWhiteSpace(text, nameEnd);
  return skipJsonWhiteSpace(text, nameEnd + 1);
}

/// Where the next part (a member's name, an element) starts after the value
/// ending at `valueEnd`, or where the closing bracket is.
inline std::size_t nextPart(std::string_view text, std::size_t valueEnd) {
  if (text[valueEnd] != ',') {
    valueEnd = skipJsonWhiteSpace(text, valueEnd);
    if (text[valueEnd] != ',') return valueEnd;
  }
  return skipJsonWhiteSpace(text, valueEnd + 1);
}

/// Where the number or literal starting at `pos` ends: at the first byte
/// that cannot belong to one (outside strings, blanks are the only bytes
/// below 0x21). Most are shorter than a word, so a word is looked at whole.
inline std::size_t scalarEnd(std::string_view text, std::size_t pos) {
  if constexpr (byte_scan::kUsable) {
    while (pos + 8 <= text.size()) {
      const std::uint64_t w = byte_scan::load(text.data() + pos);
      const std::uint64_t marks = byte_scan::equalTo(w, ',') | byte_scan::equalTo(w, '}') |
                                  byte_scan::equalTo(w, ']') | byte_scan::below(w, 0x21);
      if (marks != 0) return pos + byte_scan::firstMarked(marks);
      pos += 8;
    }
  }
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ',' || c == '}' || c == ']' || isJsonWhiteSpace(c)) break;
    ++pos;
  }
  return pos;
}

/// Where the next quote or backslash is from `pos` on, inside a string
/// (checked text closes every string, so there is one).
inline std::size_t nextQuoteOrBackslash(std::string_view text, std::size_t pos) {
  if constexpr (byte_scan::kWideUsable) {
    while (pos + byte_scan::kWideBytes <= text.size()) {
      const byte_scan::Wide bytes = byte_scan::loadWide(text.data() + pos);
      const unsigned marks = byte_scan::wideMarks(
          byte_scan::either(byte_scan::wideEqualTo(bytes, '"'), byte_scan::wideEqualTo(bytes, '\\')));
      if (marks != 0) return pos + byte_scan::firstWideMarked(marks);
      pos += byte_scan::kWideBytes;
    }
  }
  while (text[pos] != '"' && text[pos] != '\\') ++pos;
  return pos;
}

/// Where the string whose opening quote is at `pos` ends (after its closing
/// quote), without a look at what it holds.
inline std::size_t stringEnd(std::string_view text, std::size_t pos) {
  for (pos = nextQuoteOrBackslash(text, pos + 1); text[pos] != '"'; pos = nextQuoteOrBackslash(text, pos + 2)) {
    // A backslash: the escape's first character can be neither a quote nor the end.
  }
  return pos + 1;
}

}  // namespace quellmarch::checked_walk
