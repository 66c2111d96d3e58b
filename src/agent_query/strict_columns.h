// The columns of a strict row table: the names of the rows' members, each
// once, in byte order, and which of them are printed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quellmarch {

/// The names the rows' members have, as gathered over the rows.
using StrictNameSet = std::set<std::string, std::less<>>;

struct StrictColumns {
  std::vector<std::string> names;      ///< in byte order
  std::vector<std::size_t> columnOf;   ///< per name: its column, or kNoColumn
  std::size_t columnCount = 0;

  static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

  /// Where `name` is among the names; every name of the rows is there.
  std::size_t indexOf(std::string_view name) const {
    return static_cast<std::size_t>(std::lower_bound(names.begin(), names.end(), name) - names.begin());
  }
  /// The column of `name`, or kNoColumn.
  std::size_t columnOfName(std::string_view name) const { return columnOf[indexOf(name)]; }
};

/// Every name but the sensitive ones is printed.
StrictColumns strictColumnsOf(const StrictNameSet& names);

/// The header line, less its line feed: the printed names, flattened like
/// cells (a tab or line break inside one would split the header into more
/// fields or lines than the rows have), joined by tabs.
std::string strictHeaderText(const StrictColumns& columns);

}  // namespace quellmarch
