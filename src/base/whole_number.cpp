/*
 * Checks the sign-and-digits form by hand, then lets from_chars convert the text and catch
 * overflow.
 */
#include "base/whole_number.h"

#include <charconv>

namespace quellmarch {

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // A lone sign or empty text leaves no digits and fails. A non-empty `digits` also means
  // `text.front()` below is in range.
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a "-" but not a "+"; the sign was checked above.
  const std::string_view number = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Out-of-range text such as "9223372036854775808" makes from_chars report an error, so it yields
  // nothing.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace quellmarch
