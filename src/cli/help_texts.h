#pragma once

#include "output/writer.h"

namespace quellmarch {

/// `help` and `--help`: the general help text (116 lines).
void writeHelp(Writer& out);
/// `auth --help`: the sign-in help text.
void writeAuthHelp(Writer& out);

}  // namespace quellmarch
