// The update instructions and the agents' guide.
#pragma once

#include "output/envelope.h"
#include "output/writer.h"

namespace quellmarch {

/// `update`: the manual install steps as text.
void writeUpdateHelp(Writer& out);
/// `update --json`: the envelope the runner writes.
Response updateResponse();
/// `agent guide --json`.
void writeAgentGuide(Writer& out);

}  // namespace quellmarch
