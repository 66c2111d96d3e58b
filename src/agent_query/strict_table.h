// The row table of a strict query answer.
#pragma once

#include "output/envelope.h"
#include "output/writer.h"

namespace quellmarch {

/// The confirmation line, the header (names flattened) and one line per row,
/// then the metadata line.
void writeStrictQueryRows(Writer& out, const Response& response);

}  // namespace quellmarch
