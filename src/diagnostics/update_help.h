// `update` and `update --json`: the manual steps of a verified local install.
#pragma once

#include "output/envelope.h"
#include "output/writer.h"

namespace quellmarch {

/// `update`: the manual install steps as text.
void writeUpdateHelp(Writer& out);
/// `update --json`: the envelope the runner writes.
Response updateResponse();

}  // namespace quellmarch
