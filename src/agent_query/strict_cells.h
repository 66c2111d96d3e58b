// The cells of rows held as checked text: what strictCellString gives for the
// values read from them, without building a value for the common cells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quellmarch {

/// Appends the cell of the string whose opening quote is at `start` of
/// checked text: decoded, repaired and flattened. Returns where the string
/// ends (after its closing quote).
std::size_t appendCheckedStringCell(std::string& out, std::string_view text, std::size_t start);

/// Appends the cell of the number, literal, object or array at
/// `text[start, end)` of checked text.
void appendCheckedValueCell(std::string& out, std::string_view text, std::size_t start, std::size_t end);

}  // namespace quellmarch
