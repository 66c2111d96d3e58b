/*
 * ASCII-only case folding: bytes A-Z become a-z, every other byte (including UTF-8 bytes at or
 * above 0x80) is left as it is, either copied into a new string or compared in place.
 */
#include "platform/ascii_text.h"

#include <algorithm>

namespace quellmarch {
namespace {

char lowerAscii(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

}  // namespace

std::string asciiLower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return lowerAscii(c); });
  return lower;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The size check must come first, because this form of std::equal reads b for as long as a runs.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

}  // namespace quellmarch
