// Writing a string of checked JSON text in the client's form in one pass:
// the bytes the reader's decoding followed by the value writer would give.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/json_writer.h"
#include "json/line_cursor.h"
#include "json/string_blocks.h"

namespace quellmarch {

/// Writes the string whose opening quote is at `pos` of checked `text` to
/// `line`, and gives the position after its closing quote. When given,
/// `asItStands` tells whether it was written as its text stands.
std::size_t writeAnyCheckedString(LineCursor& line, std::string_view text, std::size_t pos, JsonStyle style,
                                  bool* asItStands = nullptr);

/// The same, with the common case inline: a string that one block holds
/// whole and that is written as it stands (a name, a code, a date).
inline std::size_t writeCheckedString(LineCursor& line, std::string_view text, std::size_t pos, JsonStyle style,
                                      bool* asItStands = nullptr) {
  using string_blocks::kBlockBytes;
  if (!style.escapeHtml && pos + 1 + kBlockBytes <= text.size()) {
    char* to = line.room(kBlockBytes + 1);
    to[0] = '"';
    const std::size_t stop = string_blocks::copyBlockToStop<false>(text.data() + pos + 1, to + 1);
    if (stop < kBlockBytes && text[pos + 1 + stop] == '"') {
      line.advance(stop + 2);
      if (asItStands != nullptr) *asItStands = true;
      return pos + stop + 2;
    }
  }
  return writeAnyCheckedString(line, text, pos, style, asItStands);
}

}  // namespace quellmarch
