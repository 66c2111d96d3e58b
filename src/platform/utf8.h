// UTF-8 decoding with the rules every text routine here shares: a byte that
// does not start a valid, shortest-form sequence of a scalar value (no
// surrogates, nothing above U+10FFFF) is one invalid byte on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quellmarch::utf8 {

struct Decoded {
  char32_t codePoint;  ///< U+FFFD when `valid` is false
  std::size_t size;    ///< bytes consumed, at least 1
  bool valid;
};

/// Decodes the sequence that starts at `text[pos]` (pos < text.size()).
Decoded decodeAt(std::string_view text, std::size_t pos);

/// The size of the valid sequence that starts at `text[pos]` (pos <
/// text.size()), or 0 when that byte is invalid: decodeAt's verdict, checked
/// inline for the loops that walk whole answers.
inline std::size_t validSequenceSize(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t i) -> unsigned { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  const auto continuation = [](unsigned b) { return (b & 0xC0) == 0x80; };
  const unsigned b0 = at(pos), b1 = at(pos + 1);
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(b1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // No overlong forms, no surrogates.
    const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
    return b1 >= low && b1 <= high && continuation(at(pos + 2)) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // No overlong forms, nothing beyond U+10FFFF.
    const unsigned low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
    return b1 >= low && b1 <= high && continuation(at(pos + 2)) && continuation(at(pos + 3)) ? 4 : 0;
  }
  return 0;
}

/// Appends the UTF-8 form of a scalar value.
void append(std::string& out, char32_t codePoint);

}  // namespace quellmarch::utf8
