// Version texts as the doctor compares them: major.minor.patch, each a signed
// 64-bit number; a text that does not read that way counts as 0.0.0.
#pragma once

#include <cstdint>
#include <string_view>

namespace quellmarch {

struct SemverParts {
  std::int64_t major = 0;
  std::int64_t minor = 0;
  std::int64_t patch = 0;
};

/// Reads "v1.2.3-rc.1"-style texts: trimmed, one leading lower-case "v"
/// dropped, everything from the first "-" ignored, missing parts 0, parts
/// after the third not read. Any unreadable part makes the whole 0.0.0.
SemverParts parseSemverParts(std::string_view version);

/// 1 when a is newer than b, -1 when older, 0 when they read the same.
int compareSemver(std::string_view a, std::string_view b);

}  // namespace quellmarch
