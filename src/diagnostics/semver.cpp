/*
 * Parses version texts into three numbers and orders two texts field by field, major first.
 */
#include "diagnostics/semver.h"

#include <optional>
#include <string>

#include "base/whole_number.h"
#include "platform/unicode_text.h"

namespace quellmarch {

SemverParts parseSemverParts(std::string_view version) {
  const std::string trimmed = trimWhiteSpace(version);
  std::string_view rest = trimmed;
  if (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);
  // When there is no '-', find returns npos and substr(0, npos) keeps the whole text.
  rest = rest.substr(0, rest.find('-'));

  std::int64_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find('.');
    const std::optional<std::int64_t> value = parseWholeNumber(rest.substr(0, dot));
    // Any part that parseWholeNumber rejects makes the whole result 0.0.0, not a partial one.
    if (!value) return {};
    parts[i] = *value;
    // With fewer than three parts the rest stay 0, so "1.2" gives 1.2.0.
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return {parts[0], parts[1], parts[2]};
}

int compareSemver(std::string_view a, std::string_view b) {
  const SemverParts x = parseSemverParts(a);
  const SemverParts y = parseSemverParts(b);
  for (const auto& [p, q] : {std::pair{x.major, y.major}, std::pair{x.minor, y.minor}, std::pair{x.patch, y.patch}}) {
    // For example, "v1.10.0" against "1.9.5" has equal majors, and 10 > 9 returns 1.
    if (p != q) return p > q ? 1 : -1;
  }
  return 0;
}

}  // namespace quellmarch
