// The row table of a strict query answer: the confirmation line, a header of
// the columns that may be shown, one line per row, then the metadata line.
// Large answers are printed from their checked text in two passes over the
// rows (names, then cells), building no values.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent_query/strict_output.h"
#include "agent_query/strict_rows.h"
#include "json/checked_json.h"

namespace quellmarch {
namespace {

std::string joinTabs(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back('\t');
    line += fields[i];
  }
  return line;
}

/// The names of the rows' members, each once, in byte order, and which of
/// them are printed: all but the sensitive ones.
struct StrictColumns {
  std::vector<std::string> names;
  std::vector<std::size_t> columnOf;  ///< per name: its column, or kNoColumn
  std::size_t columnCount = 0;

  static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

  /// Where `name` is among the names; every name of the rows is there.
  std::size_t indexOf(std::string_view name) const {
    return static_cast<std::size_t>(std::lower_bound(names.begin(), names.end(), name) - names.begin());
  }
};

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

/// How many objects `data.rows` holds, and the names of their members. The
/// rows themselves are walked again rather than kept: a list of hundreds of
/// thousands of them would cost more to fill than the walk.
struct StrictTable {
  std::size_t rowCount = 0;
  StrictColumns columns;
};

StrictTable readTable(const Response& response, StrictRowReader& reader) {
  StrictTable table;
  std::set<std::string, std::less<>> seen;  // nodes never move, so views of them stay valid
  NameCache cache([&seen](std::string_view name) {
    auto it = seen.find(name);
    if (it == seen.end()) it = seen.emplace(name).first;
    return std::pair<std::size_t, std::string_view>(0, *it);
  });
  reader.readAll(response, [&](const StrictRow&, const std::vector<StrictRowMember>& members) {
    ++table.rowCount;
    for (std::size_t i = 0; i < members.size(); ++i) cache.placeOf(i, members[i].name);
    cache.endRow(members.size());
  });
  StrictColumns& columns = table.columns;
  columns.names.assign(seen.begin(), seen.end());
  for (const std::string& name : columns.names) {
    columns.columnOf.push_back(isStrictSensitiveColumn(name) ? StrictColumns::kNoColumn : columns.columnCount++);
  }
  return table;
}

/// Appends a number sent in plain decimal whose cell is its own text less the
/// fraction's trailing zeros, and says whether it was one: at most 15
/// significant digits (a double tells such decimals apart, so it is the
/// shortest text of the double it reads as) and a decimal exponent from -4
/// to 5 (printed plain). Nothing is appended for anything else, literals
/// included: that goes through the double.
bool appendNumberAsSent(std::string& line, std::string_view number) {
  constexpr std::size_t kExactDigits = 15;
  constexpr std::size_t kPlainIntegerDigits = 6;   // exponent 5
  constexpr std::size_t kPlainLeadingZeros = 3;    // exponent -4
  const std::size_t sign = number[0] == '-' ? 1 : 0;
  const std::size_t point = std::min(number.find('.'), number.size());
  const std::string_view integer = number.substr(sign, point - sign);
  std::string_view fraction = number.substr(std::min(point + 1, number.size()));
  const auto allDigits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!allDigits(integer) || !allDigits(fraction)) {
    return false;  // a literal, or a number with an exponent
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  std::size_t significant;
  if (integer != "0") {
    if (integer.size() > kPlainIntegerDigits) return false;
    significant = integer.size() + fraction.size();
  } else {
    const std::size_t leadingZeros = std::min(fraction.find_first_not_of('0'), fraction.size());
    if (leadingZeros > kPlainLeadingZeros) return false;
    significant = fraction.size() - leadingZeros;  // none: zero, printed "0" or "-0"
  }
  if (significant > kExactDigits) return false;
  line += number.substr(0, sign + integer.size());
  if (!fraction.empty()) {
    line.push_back('.');
    line += fraction;
  }
  return true;
}

/// Appends the cells of rows held as checked text: what strictCellString
/// gives for the values read from them, without building a value for the
/// common cells.
class CheckedCellWriter {
 public:
  void append(std::string& line, std::string_view text, const CheckedMember& member) {
    const std::string_view value = text.substr(member.valueStart, member.valueEnd - member.valueStart);
    if (value[0] == '{' || value[0] == '[') {
      line += kStrictNestedCell;
    } else if (member.plainString) {
      // Plain ASCII without escapes holds no tab or line break (checked text
      // has no raw control characters): it is its own flat text.
      line += value.substr(1, value.size() - 2);
    } else if (value[0] == '"') {
      readCheckedString(text, member.valueStart, decoded_);
      appendStrictFlatString(line, decoded_);
    } else if (value == "null") {
      // an empty cell
    } else if (value == "true" || value == "false") {
      line += value;
    } else if (!appendNumberAsSent(line, value)) {
      const JsonValue scalar = readCheckedScalar(text, member.valueStart);  // literals and the other numbers
      line += strictCellString(&scalar);
    }
  }

 private:
  std::string decoded_;  ///< kept from cell to cell
};

}  // namespace

void writeStrictQueryRows(Writer& out, const Response& response) {
  StrictRowReader reader;
  const StrictTable table = readTable(response, reader);
  const StrictColumns& columns = table.columns;
  if (table.rowCount == 0) {
    writeStrictLine(out, kStrictResultEmpty);
    writeStrictQueryMetadata(out, response, 0);
    return;
  }
  writeStrictLine(out, kStrictResultReceived);
  if (columns.columnCount > 0) {
    // Names are flattened like cells: a tab or line break inside one would
    // split the header into more fields or lines than the rows have.
    std::vector<std::string> header;
    for (std::size_t i = 0; i < columns.names.size(); ++i) {
      if (columns.columnOf[i] != StrictColumns::kNoColumn) header.push_back(strictFlatString(columns.names[i]));
    }
    writeStrictLine(out, joinTabs(header));

    NameCache cache([&columns](std::string_view name) {
      const std::size_t index = columns.indexOf(name);
      return std::pair<std::size_t, std::string_view>(columns.columnOf[index], columns.names[index]);
    });
    std::vector<const StrictRowMember*> cells(columns.columnCount);
    CheckedCellWriter checkedCells;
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
        } else {
          checkedCells.append(line, *row.document->text, cell->checked);
        }
      }
      line.push_back('\n');
      out.write(line);
    });
  }
  writeStrictQueryMetadata(out, response, table.rowCount);
}

}  // namespace quellmarch
