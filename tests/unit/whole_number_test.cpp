/*
 * Checks that parseWholeNumber accepts one optional sign followed by one or more ASCII digits,
 * with leading zeros allowed, only if the value fits in 64 signed bits. Anything else yields no
 * value: spaces, decimal points, exponents, hex prefixes, non-ASCII digits or an embedded NUL.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/whole_number.h"

namespace quellmarch {
namespace {

// Both limits parse, and one past either fails. The negative limit is one larger in size than the
// positive one.
TEST(WholeNumber, TakesAnOptionalSignAndDigitsWithinSixtyFourBits) {
  const struct {
    std::string text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"-0", 0},
      {"00012", 12},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"\xD9\xA1", std::nullopt},  // ARABIC-INDIC DIGIT ONE is not an ASCII digit
      {std::string("1\0", 2), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseWholeNumber(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace quellmarch
