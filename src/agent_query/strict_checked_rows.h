// The rows of a strict query answer while `data.rows` is still one array of
// checked text, as read from the server: walked straight through that text
// twice (names, then cells), with no list of a row's members built. A large
// answer has hundreds of thousands of small rows, so what counts is the work
// per member.
#pragma once

#include <cstddef>

#include "agent_query/strict_columns.h"
#include "json/json_value.h"
#include "output/writer.h"

namespace quellmarch {

/// Counts the objects of the checked array `rows` (other elements are not
/// rows) and adds the names of their members to `names`.
std::size_t readCheckedRowNames(const CheckedJson& rows, StrictNameSet& names);

/// Writes one line per object of the checked array `rows`: its cells in the
/// order of `columns`, the last member of a name printed. Nothing when no
/// column is printed.
void writeCheckedRowLines(Writer& out, const CheckedJson& rows, const StrictColumns& columns);

}  // namespace quellmarch
