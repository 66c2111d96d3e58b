// ASCII-only case rules, for protocol words (schemes, host names, header
// names, content codings) where Unicode case mapping would be wrong.
#pragma once

#include <string>
#include <string_view>

namespace quellmarch {

/// `text` with A-Z made a-z; every other byte as it is.
std::string asciiLower(std::string_view text);

/// True when `a` and `b` differ at most in the letter case of A-Z.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace quellmarch
