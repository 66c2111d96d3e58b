#include "agent_query/strict_checked_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "agent_query/strict_cells.h"
#include "json/checked_json.h"
#include "json/checked_walk.h"
#include "platform/byte_scan.h"

namespace quellmarch {
namespace {

/// True when `text` holds the same `size` bytes at `a` and at `b`. Names are
/// short, so they are compared a word at a time rather than by a call.
bool sameBytes(std::string_view text, std::size_t a, std::size_t b, std::size_t size) {
  const char* p = text.data() + a;
  const char* q = text.data() + b;
  if constexpr (byte_scan::kUsable) {
    const char* const end = text.data() + text.size();
    for (; size >= 8; size -= 8, p += 8, q += 8) {
      if (byte_scan::load(p) != byte_scan::load(q)) return false;
    }
    if (size == 0) return true;
    if (p + 8 <= end && q + 8 <= end) {
      // The bytes past the name are read, and masked off (the low bytes are the first).
      const std::uint64_t mask = (std::uint64_t{1} << (8 * size)) - 1;
      return ((byte_scan::load(p) ^ byte_scan::load(q)) & mask) == 0;
    }
  }
  return std::memcmp(p, q, size) == 0;
}

/// Copies `size` bytes; cells are short, and a few fixed-size moves that
/// overlap cost less than a call of memcpy for each.
void copyShort(char* to, const char* from, std::size_t size) {
  if (size >= 16) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
  }
}

/// The names of the members of the row before, where they stand in the text
/// (quotes included). The rows of one answer nearly always repeat the names
/// of the row before in the same order, and bytes equal to a name's text,
/// from its opening quote to its closing one, are a name that ends at the
/// same place and decodes the same: a repeated name is known without a scan.
class RowNames {
 public:
  /// Where the name whose opening quote is at `pos` ends, when it is the
  /// name at `index` of the row before; else 0.
  std::size_t repeatedNameEnd(std::string_view text, std::size_t pos, std::size_t index) const {
    if (index >= known_) return 0;
    const Name& name = names_[index];
    if (pos + name.size > text.size() || !sameBytes(text, pos, name.start, name.size)) return 0;
    return pos + name.size;
  }
  /// The name at `index` of the current row is `text[start, end)`.
  void remember(std::size_t index, std::size_t start, std::size_t end) {
    if (index >= names_.size()) names_.resize(index + 1);
    names_[index] = Name{start, end - start};
  }
  /// The current row had `count` members; the next row is compared with them.
  void endRow(std::size_t count) { known_ = count; }

 private:
  struct Name {
    std::size_t start;
    std::size_t size;
  };
  std::vector<Name> names_;
  std::size_t known_ = 0;
};

/// Where the value starting at `pos` ends, for a value whose text is not
/// looked at: strings and numbers without a look at their bytes.
std::size_t valueEnd(const CheckedDocument& document, std::string_view text, std::size_t pos) {
  const char c = text[pos];
  if (c == '"') return checked_walk::stringEnd(text, pos);
  if (c == '{' || c == '[') return checkedValueEnd(document, pos);
  return checked_walk::scalarEnd(text, pos);
}

/// Calls `visitRow(pos)` for each object of the checked array `rows` with
/// where its "{" is; `visitRow` gives back where the object ends.
template <typename VisitRow>
void forEachRow(const CheckedJson& rows, VisitRow visitRow) {
  const CheckedDocument& document = *rows.document;
  const std::string_view text = *document.text;
  for (std::size_t pos = checked_walk::firstPart(text, rows.offset); text[pos] != ']';) {
    const std::size_t end = text[pos] == '{' ? visitRow(pos) : checkedValueEnd(document, pos);
    pos = checked_walk::nextPart(text, end);
  }
}

/// Walks the members of every row of `rows`, telling `visitor`:
/// - `startRow()` before a row's members;
/// - `newName(index, name)` for a member whose name differs from the one at
///   its place in the row before, with the name decoded;
/// - `member(index, valueAt)` for every member, which gives back where its value ends;
/// - `endRow()` after a row's members.
template <typename Visitor>
void forEachRowMember(const CheckedJson& rows, Visitor& visitor) {
  const std::string_view text = *rows.document->text;
  RowNames previous;
  std::string name;
  forEachRow(rows, [&](std::size_t pos) {
    visitor.startRow();
    std::size_t index = 0;
    for (pos = checked_walk::firstPart(text, pos); text[pos] != '}'; ++index) {
      std::size_t nameEnd = previous.repeatedNameEnd(text, pos, index);
      if (nameEnd == 0) {
        nameEnd = checked_walk::stringEnd(text, pos);
        previous.remember(index, pos, nameEnd);
        readCheckedString(text, pos, name);
        visitor.newName(index, name);
      }
      pos = checked_walk::nextPart(text, visitor.member(index, checked_walk::memberValue(text, nameEnd)));
    }
    previous.endRow(index);
    visitor.endRow();
    return pos + 1;
  });
}

}  // namespace

std::size_t readCheckedRowNames(const CheckedJson& rows, StrictNameSet& names) {
  struct NameReader {
    const CheckedDocument& document;
    StrictNameSet& names;
    std::size_t rowCount = 0;

    void startRow() { ++rowCount; }
    void newName(std::size_t, const std::string& name) { names.insert(name); }
    std::size_t member(std::size_t, std::size_t valueAt) {
      return valueEnd(document, *document.text, valueAt);
    }
    void endRow() {}
  } reader{*rows.document, names};
  forEachRowMember(rows, reader);
  return reader.rowCount;
}

namespace {

/// Makes one line per row: a row's cells are made in the order its members
/// were sent, one after another in `cellTexts_`, and joined in the order of
/// the columns.
class RowLineWriter {
 public:
  RowLineWriter(Writer& out, const CheckedDocument& document, const StrictColumns& columns)
      : out_(out), document_(document), text_(*document.text), columns_(columns), cells_(columns.columnCount) {}

  void startRow() {
    std::fill(cells_.begin(), cells_.end(), Cell{0, 0});
    cellTexts_.clear();
  }
  void newName(std::size_t index, const std::string& name) {
    if (index >= columnAt_.size()) columnAt_.resize(index + 1);
    columnAt_[index] = columns_.columnOfName(name);
  }
  std::size_t member(std::size_t index, std::size_t valueAt) {
    const std::size_t column = columnAt_[index];
    if (column == StrictColumns::kNoColumn) return valueEnd(document_, text_, valueAt);
    // Of several members with one name the last is printed.
    const std::size_t start = cellTexts_.size();
    std::size_t end;
    if (text_[valueAt] == '"') {
      end = appendCheckedStringCell(cellTexts_, text_, valueAt);
    } else {
      end = valueEnd(document_, text_, valueAt);
      appendCheckedValueCell(cellTexts_, text_, valueAt, end);
    }
    cells_[column] = Cell{start, cellTexts_.size()};
    return end;
  }
  void endRow() {
    // The line's size is known: it is filled without a check per cell.
    std::size_t size = cells_.size();  // the tabs between cells and the line feed
    for (const Cell& cell : cells_) size += cell.end - cell.start;
    line_.resize(size);
    char* to = line_.data();
    for (std::size_t c = 0; c < cells_.size(); ++c) {
      if (c > 0) *to++ = '\t';
      const std::size_t cellSize = cells_[c].end - cells_[c].start;
      copyShort(to, cellTexts_.data() + cells_[c].start, cellSize);
      to += cellSize;
    }
    *to = '\n';
    out_.write(line_);
  }

 private:
  struct Cell {
    std::size_t start;
    std::size_t end;
  };

  Writer& out_;
  const CheckedDocument& document_;
  std::string_view text_;
  const StrictColumns& columns_;
  std::vector<std::size_t> columnAt_;  ///< per name of the row before: its column
  std::vector<Cell> cells_;
  std::string cellTexts_;
  std::string line_;
};

}  // namespace

void writeCheckedRowLines(Writer& out, const CheckedJson& rows, const StrictColumns& columns) {
  if (columns.columnCount == 0) return;  // no table: not even empty lines
  RowLineWriter writer(out, *rows.document, columns);
  forEachRowMember(rows, writer);
}

}  // namespace quellmarch
