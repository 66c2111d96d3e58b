// The row table of a strict query answer: the confirmation line, a header of
// the columns that may be shown, one line per row, then the metadata line.
// The rows are walked twice (names, then cells) rather than kept: a list of
// hundreds of thousands of them would cost more to fill than the walk. An
// answer as read from the server holds them as one array of checked text,
// walked straight through (strict_checked_rows.h); rows in any other form
// (values built by the client or opened) through StrictRowReader's lists.
#include "agent_query/strict_table.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent_query/strict_cells.h"
#include "agent_query/strict_checked_rows.h"
#include "agent_query/strict_columns.h"
#include "agent_query/strict_output.h"
#include "agent_query/strict_rows.h"
#include "json/checked_json.h"

namespace quellmarch {
namespace {

/// Looks names up by where they stand in their row: the rows of one answer
/// nearly always repeat the names of the row before, in the same order.
/// `Lookup` gives a name's place in a store whose names never move.
template <typename Lookup>
class NameCache {
 public:
  explicit NameCache(Lookup lookup) : lookup_(std::move(lookup)) {}

  /// The place of the name at `position` of the current row.
  std::size_t placeOf(std::size_t position, std::string_view name) {
    if (position < known_ && names_[position] == name) return places_[position];
    if (position >= names_.size()) {
      names_.resize(position + 1);
      places_.resize(position + 1);
    }
    const auto [place, stored] = lookup_(name);
    names_[position] = stored;
    places_[position] = place;
    return place;
  }
  /// The current row had `count` members; the next row is compared with them.
  void endRow(std::size_t count) { known_ = count; }

 private:
  Lookup lookup_;
  std::vector<std::string_view> names_;  ///< as stored by the lookup
  std::vector<std::size_t> places_;
  std::size_t known_ = 0;
};

/// Counts the rows and adds the names of their members to `names`.
std::size_t readRowNames(const Response& response, StrictRowReader& reader, StrictNameSet& names) {
  std::size_t rowCount = 0;
  NameCache cache([&names](std::string_view name) {
    auto it = names.find(name);  // nodes never move, so views of them stay valid
    if (it == names.end()) it = names.emplace(name).first;
    return std::pair<std::size_t, std::string_view>(0, *it);
  });
  reader.readAll(response, [&](const StrictRow&, const std::vector<StrictRowMember>& members) {
    ++rowCount;
    for (std::size_t i = 0; i < members.size(); ++i) cache.placeOf(i, members[i].name);
    cache.endRow(members.size());
  });
  return rowCount;
}

void writeRowLines(Writer& out, const Response& response, StrictRowReader& reader, const StrictColumns& columns) {
  NameCache cache([&columns](std::string_view name) {
    const std::size_t index = columns.indexOf(name);
    return std::pair<std::size_t, std::string_view>(columns.columnOf[index], columns.names[index]);
  });
  std::vector<const StrictRowMember*> cells(columns.columnCount);
  std::string line;
  reader.readAll(response, [&](const StrictRow& row, const std::vector<StrictRowMember>& members) {
    std::fill(cells.begin(), cells.end(), nullptr);
    // Of several members with one name the last is printed.
    for (std::size_t i = 0; i < members.size(); ++i) {
      const std::size_t column = cache.placeOf(i, members[i].name);
      if (column != StrictColumns::kNoColumn) cells[column] = &members[i];
    }
    cache.endRow(members.size());
    line.clear();
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) line.push_back('\t');
      const StrictRowMember* cell = cells[c];
      if (cell == nullptr) continue;
      if (cell->value != nullptr) {
        line += strictCellString(cell->value);
        continue;
      }
      const CheckedMember& member = cell->checked;
      const std::string_view text = *row.document->text;
      if (member.plainString) {
        // Plain ASCII without escapes holds no tab or line break (checked
        // text has no raw control characters): it is its own flat text.
        line.append(text.data() + member.valueStart + 1, member.valueEnd - member.valueStart - 2);
      } else if (text[member.valueStart] == '"') {
        appendCheckedStringCell(line, text, member.valueStart);
      } else {
        appendCheckedValueCell(line, text, member.valueStart, member.valueEnd);
      }
    }
    line.push_back('\n');
    out.write(line);
  });
}

/// `data.rows` when it is an array still held as checked text.
const CheckedJson* checkedRowArray(const Response& response) {
  if (!response.data.isObject()) return nullptr;
  const JsonValue* list = response.data.find("rows");
  if (list == nullptr || list->kind() != JsonValue::Kind::kArray) return nullptr;
  return list->checkedText();
}

}  // namespace

void writeStrictQueryRows(Writer& out, const Response& response) {
  StrictRowReader reader;
  const CheckedJson* checkedRows = checkedRowArray(response);
  StrictNameSet names;
  const std::size_t rowCount =
      checkedRows != nullptr ? readCheckedRowNames(*checkedRows, names) : readRowNames(response, reader, names);
  if (rowCount == 0) {
    writeStrictLine(out, kStrictResultEmpty);
    writeStrictQueryMetadata(out, response, 0);
    return;
  }
  writeStrictLine(out, kStrictResultReceived);
  const StrictColumns columns = strictColumnsOf(names);
  if (columns.columnCount > 0) {
    writeStrictLine(out, strictHeaderText(columns));
    if (checkedRows != nullptr) {
      writeCheckedRowLines(out, *checkedRows, columns);
    } else {
      writeRowLines(out, response, reader, columns);
    }
  }
  writeStrictQueryMetadata(out, response, rowCount);
}

}  // namespace quellmarch
