/*
 * Lists the members of each object in `data.rows`, one row at a time, reusing the reader's three
 * lists so their storage carries over from row to row. `readAll` turns each object item into a
 * StrictRow, and `read` picks how to list it: a built value is listed from its own members, a row
 * still held as checked text through `listCheckedMembers`. The member list handed to `visit` is
 * overwritten by the next row.
 */
#include "agent_query/strict_rows.h"

namespace quellmarch {

const std::vector<StrictRowMember>& StrictRowReader::read(const StrictRow& row) {
  if (row.value != nullptr) {
    members_.clear();
    for (const JsonMember& member : row.value->members()) {
      members_.push_back(StrictRowMember{member.key, &member.value});
    }
  } else {
    // A row without `value` is one still held as checked text in `document` at `offset`.
    readChecked(row);
  }
  return members_;
}

void StrictRowReader::readChecked(const StrictRow& row) {
  members_.clear();
  checked_.clear();
  decodedNames_.clear();
  listCheckedMembers(*row.document, row.offset, checked_, decodedNames_);
  // These members keep `value` null, so a reader of the cell takes it from the document text
  // through `checked`.
  for (const CheckedMember& member : checked_) members_.push_back(StrictRowMember{member.name, nullptr, member});
}

void StrictRowReader::readAll(
    const Response& response,
    const std::function<void(const StrictRow&, const std::vector<StrictRowMember>&)>& visit) {
  if (!response.data.isObject()) return;
  const JsonValue* list = response.data.find("rows");
  if (list == nullptr || list->kind() != JsonValue::Kind::kArray) return;
  for (const JsonValue& item : list->items()) {
    if (!item.isObject()) continue;
    const CheckedJson* checkedRow = item.checkedText();
    // A non-null `checkedText()` means the item is still text; its document and offset are enough
    // to list it.
    const StrictRow row = checkedRow != nullptr ? StrictRow{checkedRow->document.get(), checkedRow->offset, nullptr}
                                                : StrictRow{nullptr, 0, &item};
    visit(row, read(row));
  }
}

}  // namespace quellmarch
