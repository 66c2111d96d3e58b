// Version texts (from the download manifest and the build) through the
// semantic-version reader and comparison. Parts are never negative, a version
// written back as major.minor.patch reads as the same parts, and comparing is
// a consistent order: reflexive, antisymmetric and transitive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/semver.h"
#include "require.h"

using namespace quellmarch;
using quellmarch::fuzz::require;

namespace {

bool sameParts(const SemverParts& a, const SemverParts& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
}

void checkOne(std::string_view text) {
  const SemverParts parts = parseSemverParts(text);
  require(parts.major >= 0 && parts.minor >= 0 && parts.patch >= 0);
  const std::string written =
      std::to_string(parts.major) + "." + std::to_string(parts.minor) + "." + std::to_string(parts.patch);
  require(sameParts(parseSemverParts(written), parts));
  require(sameParts(parseSemverParts("v" + written + "-rc.1"), parts));
  require(compareSemver(text, written) == 0);
  require(compareSemver(text, text) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Up to three versions separated by NUL bytes.
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view texts[3];
  for (std::string_view& text : texts) {
    const std::size_t nul = rest.find('\0');
    text = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  for (std::string_view text : texts) checkOne(text);

  const int ab = compareSemver(texts[0], texts[1]);
  const int bc = compareSemver(texts[1], texts[2]);
  const int ac = compareSemver(texts[0], texts[2]);
  require(ab == -compareSemver(texts[1], texts[0]));
  if (ab >= 0 && bc >= 0) require(ac >= 0);
  if (ab == 0 && bc == 0) require(ac == 0);
  if (ab > 0 && bc >= 0) require(ac > 0);
  return 0;
}
