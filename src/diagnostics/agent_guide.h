// `agent guide --json`: the fixed rules for agents working through the client.
#pragma once

#include "output/writer.h"

namespace quellmarch {

/// `agent guide --json`.
void writeAgentGuide(Writer& out);

}  // namespace quellmarch
