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
Decoded DecodeAt(std::string_view text, std::size_t pos);

/// Appends the UTF-8 form of a scalar value.
void Append(std::string& out, char32_t codePoint);

/// True when every byte of `text` belongs to a valid sequence.
bool IsValid(std::string_view text);

}  // namespace quellmarch::utf8
