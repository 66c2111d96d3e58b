/*
 * Compares a word list against a shape position by position after an exact length check, skipping
 * free positions.
 */
#include "base/word_shape.h"

namespace quellmarch {

bool matchesShape(const Args& args, Shape shape) {
  if (args.size() != shape.size()) return false;
  std::size_t i = 0;
  for (std::string_view word : shape) {
    if (word != kAnyWord && args[i] != word) return false;
    ++i;
  }
  return true;
}

}  // namespace quellmarch
