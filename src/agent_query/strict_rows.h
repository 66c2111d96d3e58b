// The rows of a strict query answer that are not one array of checked text
// (built by the client, or opened): each row's members listed in the order
// sent, a row still held as text read from it. Rows that are one array of
// checked text are walked by strict_checked_rows.h; both give the same names
// and cells.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/checked_json.h"
#include "json/json_value.h"
#include "output/envelope.h"

namespace quellmarch {

/// An object of `data.rows`: checked text in `document` at `offset`, or `value`.
struct StrictRow {
  const CheckedDocument* document = nullptr;
  std::size_t offset = 0;
  const JsonValue* value = nullptr;
};

/// A member of a row: a value, or (`value` null) checked text of the row's document.
struct StrictRowMember {
  std::string_view name;
  const JsonValue* value = nullptr;
  CheckedMember checked{};
};

/// Lists the members of one row after another. Its lists are kept from row
/// to row, so that walking many rows allocates next to nothing.
class StrictRowReader {
 public:
  /// Reads every element of `data.rows` that is an object, in order, and
  /// hands it to `visit` with its members; nothing when `data` is not an
  /// object or `rows` not an array. The rows refer into `response`.
  void readAll(const Response& response,
               const std::function<void(const StrictRow&, const std::vector<StrictRowMember>&)>& visit);

 private:
  /// The members of `row` in the order sent, duplicates included. Valid
  /// until the next call.
  const std::vector<StrictRowMember>& read(const StrictRow& row);
  /// Lists the members of checked `row`.
  void readChecked(const StrictRow& row);

  std::vector<CheckedMember> checked_;
  std::deque<std::string> decodedNames_;
  std::vector<StrictRowMember> members_;
};

}  // namespace quellmarch
