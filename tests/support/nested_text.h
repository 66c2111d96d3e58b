// JSON text nested deeply, for the tests that hold the reader, the writer and
// the values to any depth the reader accepts.
#pragma once

#include <string>

namespace quellmarch::test {

/// `inner` inside `times` levels, each `open` before it and `close` after it.
inline std::string nest(const std::string& open, const std::string& inner, const std::string& close, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += open;
  text += inner;
  for (int i = 0; i < times; ++i) text += close;
  return text;
}

}  // namespace quellmarch::test
