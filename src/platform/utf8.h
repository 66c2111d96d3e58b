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
/// text.size()), or 0 when that byte is invalid: decodeAt's verdict, with the
/// common sequences checked inline for the loops that walk whole answers.
inline std::size_t validSequenceSize(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(pos + 1) ? 2 : 0;
  if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
    return continuation(pos + 1) && continuation(pos + 2) ? 3 : 0;
  }
  const Decoded d = decodeAt(text, pos);
  return d.valid ? d.size : 0;
}

/// Appends the UTF-8 form of a scalar value.
void append(std::string& out, char32_t codePoint);

/// True when every byte of `text` belongs to a valid sequence.
bool isValid(std::string_view text);

}  // namespace quellmarch::utf8
