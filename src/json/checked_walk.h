// Steps between the parts of checked JSON text (checked_json.h), inline: a
// walk over hundreds of thousands of small objects takes a handful of these
// steps per member, and a call for each would cost more than the bytes
// stepped over. The text was accepted whole, so no step checks anything.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quellmarch::checked_walk {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline std::size_t skipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  return pos;
}

/// Where the first part of the object or array whose opening bracket is at
/// `offset` starts (a member's name, an element), or where its closing one is
/// when it has none.
inline std::size_t firstPart(std::string_view text, std::size_t offset) { return skipBlanks(text, offset + 1); }

/// Where the value starts of the member whose name ends at `nameEnd` (after
/// its closing quote): past the colon and the blanks around it.
inline std::size_t memberValue(std::string_view text, std::size_t nameEnd) {
  if (text[nameEnd] != ':') nameEnd = skipBlanks(text, nameEnd);
  return skipBlanks(text, nameEnd + 1);
}

/// Where the next part (a member's name, an element) starts after the value
/// ending at `valueEnd`, or where the closing bracket is.
inline std::size_t nextPart(std::string_view text, std::size_t valueEnd) {
  if (text[valueEnd] != ',') {
    valueEnd = skipBlanks(text, valueEnd);
    if (text[valueEnd] != ',') return valueEnd;
  }
  return skipBlanks(text, valueEnd + 1);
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
    if (c == ',' || c == '}' || c == ']' || isBlank(c)) break;
    ++pos;
  }
  return pos;
}

/// Where the next quote or backslash is from `pos` on, inside a string
/// (checked text closes every string, so there is one).
inline std::size_t nextQuoteOrBackslash(std::string_view text, std::size_t pos) {
#if defined(__SSE2__)
  while (pos + 16 <= text.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return pos + static_cast<std::size_t>(std::countr_zero(mask));
    pos += 16;
  }
#endif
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
