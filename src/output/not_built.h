// The answer of a command whose handler is not built into this client yet:
// always a failure, never ok true.
#pragma once

#include <string>

#include "output/writer.h"

namespace quellmarch {

int answerNotBuilt(Writer& out, std::string command);

}  // namespace quellmarch
