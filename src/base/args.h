#pragma once

#include <string>
#include <vector>

namespace quellmarch {

/// Command-line words without the program name.
using Args = std::vector<std::string>;

}  // namespace quellmarch
