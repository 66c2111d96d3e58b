// Plain runs of a JSON string's text, found a block of bytes at a time: the
// bytes that need a look are rare in strings, and strings are most of an
// answer. Internal to the checked-text writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/byte_scan.h"

namespace quellmarch::string_blocks {

inline bool isHtmlCharacter(unsigned char b) { return b == '<' || b == '>' || b == '&'; }

/// True for the bytes a string's text cannot simply be copied past: the
/// quote, the backslash, anything at or above 0x80 (to be checked as UTF-8)
/// and, when escaping HTML, <, > and &. Checked text has no raw controls.
template <bool kEscapeHtml>
inline bool stopsCopy(unsigned char b) {
  return b == '"' || b == '\\' || b >= 0x80 || (kEscapeHtml && isHtmlCharacter(b));
}

constexpr std::size_t kBlockBytes = byte_scan::kWideUsable ? byte_scan::kWideBytes : 8;

/// Copies kBlockBytes bytes from `from` to `to`, and gives the index of the
/// first that stops a copy, or kBlockBytes for none.
template <bool kEscapeHtml>
inline std::size_t copyBlockToStop(const char* from, char* to) {
  if constexpr (byte_scan::kWideUsable) {
    const byte_scan::Wide bytes = byte_scan::loadWide(from);
    byte_scan::storeWide(to, bytes);
    byte_scan::Wide hits = byte_scan::either(byte_scan::wideEqualTo(bytes, '"'), byte_scan::wideEqualTo(bytes, '\\'));
    if constexpr (kEscapeHtml) {
      hits = byte_scan::either(hits, byte_scan::either(byte_scan::wideEqualTo(bytes, '<'),
                                                       byte_scan::either(byte_scan::wideEqualTo(bytes, '>'),
                                                                         byte_scan::wideEqualTo(bytes, '&'))));
    }
    return byte_scan::firstWideMarked(byte_scan::wideMarks(hits) | byte_scan::wideMarks(bytes));
  } else {
    std::memcpy(to, from, kBlockBytes);
    if constexpr (byte_scan::kUsable) {
      const std::uint64_t w = byte_scan::load(from);
      std::uint64_t marks = byte_scan::equalTo(w, '"') | byte_scan::equalTo(w, '\\') | byte_scan::nonAscii(w);
      if constexpr (kEscapeHtml) {
        marks |= byte_scan::equalTo(w, '<') | byte_scan::equalTo(w, '>') | byte_scan::equalTo(w, '&');
      }
      return marks == 0 ? kBlockBytes : byte_scan::firstMarked(marks);
    }
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      if (stopsCopy<kEscapeHtml>(static_cast<unsigned char>(from[i]))) return i;
    }
    return kBlockBytes;
  }
}

}  // namespace quellmarch::string_blocks
