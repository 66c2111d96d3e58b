// Whether text is valid UTF-8, by the product's own decoding: for tests and
// fuzz targets that check what the client wrote.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/utf8.h"

namespace quellmarch::test {

/// True when every byte of `text` belongs to a valid sequence.
inline bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::decodeAt(text, i);
    if (!d.valid) return false;
    i += d.size;
  }
  return true;
}

}  // namespace quellmarch::test
