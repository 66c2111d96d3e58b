// Plain runs of a JSON string's text, found a block of bytes at a time: the
// bytes that need a look are rare in strings, and strings are most of an
// answer. Internal to the checked-text writer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quellmarch::string_blocks {

inline bool isHTMLCharacter(unsigned char b) { return b == '<' || b == '>' || b == '&'; }

/// True for the bytes a string's text cannot simply be copied past: the
/// quote, the backslash, anything at or above 0x80 (to be checked as UTF-8)
/// and, when escaping HTML, <, > and &. Checked text has no raw controls.
template <bool kEscapeHTML>
inline bool stopsCopy(unsigned char b) {
  return b == '"' || b == '\\' || b >= 0x80 || (kEscapeHTML && isHTMLCharacter(b));
}

#if defined(__SSE2__)
constexpr std::size_t kBlockBytes = 16;

/// Copies kBlockBytes bytes from `from` to `to`, and gives the index of the
/// first that stops a copy, or kBlockBytes for none.
template <bool kEscapeHTML>
inline std::size_t copyBlockToStop(const char* from, char* to) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
  __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  if constexpr (kEscapeHTML) {
    hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')),
                                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('&')))));
  }
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)) | static_cast<unsigned>(_mm_movemask_epi8(v));
  return mask == 0 ? kBlockBytes : static_cast<std::size_t>(std::countr_zero(mask));
}
#else
constexpr std::size_t kBlockBytes = 8;

template <bool kEscapeHTML>
inline std::size_t copyBlockToStop(const char* from, char* to) {
  std::memcpy(to, from, kBlockBytes);
  if constexpr (byte_scan::kUsable) {
    const std::uint64_t w = byte_scan::load(from);
    std::uint64_t marks = byte_scan::equalTo(w, '"') | byte_scan::equalTo(w, '\\') | byte_scan::nonAscii(w);
    if constexpr (kEscapeHTML) {
      marks |= byte_scan::equalTo(w, '<') | byte_scan::equalTo(w, '>') | byte_scan::equalTo(w, '&');
    }
    return marks == 0 ? kBlockBytes : byte_scan::firstMarked(marks);
  }
  for (std::size_t i = 0; i < kBlockBytes; ++i) {
    if (stopsCopy<kEscapeHTML>(static_cast<unsigned char>(from[i]))) return i;
  }
  return kBlockBytes;
}
#endif

}  // namespace quellmarch::string_blocks
