/*
 * Tests parseSemverParts and compareSemver. Parsing trims white space, including Unicode white
 * space, drops one lowercase "v", reads up to three dot-separated decimal numbers, and ignores a
 * "-" suffix and any pieces after the third. Any piece it cannot read, a "+build" suffix or an
 * int64 overflow makes the whole result 0.0.0. Comparison orders by major, then minor, then patch,
 * so unreadable texts compare as 0.0.0.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/semver.h"

namespace quellmarch {
namespace {

TEST(DoctorSemver, ReadsVersionTexts) {
  struct Case {
    std::string text;
    std::int64_t major, minor, patch;
  };
  // "1.+2.3" reads as 1.2.3, so a "+" before a piece's digits is taken, while "1.2+.3" after them
  // is not. 9223372036854775807 is the int64 maximum and reads; one more overflows.
  const Case cases[] = {
      {"v1.2.3", 1, 2, 3},
      {"1.2", 1, 2, 0},
      {"7", 7, 0, 0},
      {"1.2.3.4", 1, 2, 3},
      {"1.2.3.x", 1, 2, 3},  // pieces after the third are never read
      {"1.2.3-rc.1", 1, 2, 3},
      {"1.+2.3", 1, 2, 3},
      {"007.08.0009", 7, 8, 9},
      {" \t v0.3.0\u00a0\n", 0, 3, 0},  // trimmed with Unicode white space, then the "v"
      {"9223372036854775807.0.1", 9223372036854775807, 0, 1},
      // Anything unreadable makes the whole version 0.0.0.
      {"1.2.3+build", 0, 0, 0},
      {"V1.2.3", 0, 0, 0},
      {"vv1.2.3", 0, 0, 0},
      {"", 0, 0, 0},
      {"dev", 0, 0, 0},
      {"1..3", 0, 0, 0},
      {"1.2.", 0, 0, 0},
      {"1. 2.3", 0, 0, 0},
      {"1.2+.3", 0, 0, 0},
      {"+", 0, 0, 0},
      {"-1.2.3", 0, 0, 0},  // the "-" ends the text before anything is read
      {"1.9223372036854775808.0", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const SemverParts parts = parseSemverParts(c.text);
    EXPECT_EQ(parts.major, c.major) << '"' << c.text << '"';
    EXPECT_EQ(parts.minor, c.minor) << '"' << c.text << '"';
    EXPECT_EQ(parts.patch, c.patch) << '"' << c.text << '"';
  }
}

TEST(DoctorSemver, ComparesMajorThenMinorThenPatch) {
  struct Case {
    std::string a, b;
    int expected;
  };
  // "0.3.0+build" reads as 0.0.0, so it is below 0.2.17. "dev" and "" both read as 0.0.0 and
  // compare equal. An "-rc" suffix is dropped, so 0.2.17-rc.1 equals 0.2.17.
  const Case cases[] = {
      {"v0.3.0", "0.2.17", 1},
      {"0.2.17", "0.3.0", -1},
      {"0.2.18-rc.1", "0.2.17", 1},
      {"0.2.17-rc.1", "0.2.17", 0},
      {"0.3.0+build", "0.2.17", -1},
      {"1.10.0", "1.9.99", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.2", "1.2.0", 0},
      {"0.0.1", "dev", 1},
      {"dev", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareSemver(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace quellmarch
