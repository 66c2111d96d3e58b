// Filling the client's small records from a JSON object the answer reader
// gave. The reading rules are the client's own: a member finds its field by
// exact name, else by name ignoring letter case; members are applied in the
// order they were sent, so a later one overrides an earlier one; null leaves
// a field as it was; a member of the wrong type makes the whole object invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json_value.h"
#include "platform/unicode_text.h"

namespace quellmarch {

/// The place among `count` fields of the one a member named `key` fills,
/// `nameAt(i)` giving the name of the i-th: the field of that exact name
/// first, otherwise the first whose name differs only in letter case; -1 for
/// a member no field takes. Every reader of records finds members this way.
template <typename NameAt>
int memberIndex(std::string_view key, std::size_t count, NameAt nameAt) {
  for (std::size_t i = 0; i < count; ++i) {
    if (key == nameAt(i)) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (equalFoldText(key, nameAt(i))) return static_cast<int>(i);
  }
  return -1;
}

/// The same over a list of names.
inline int memberIndex(std::string_view key, std::span<const std::string_view> names) {
  return memberIndex(key, names.size(), [names](std::size_t i) { return names[i]; });
}

/// Where a member's value goes: text, a truth value or a whole number.
using FieldTarget = std::variant<std::string*, bool*, std::int64_t*>;

/// One field of a record: its JSON name and where its value goes.
struct RecordField {
  std::string_view name;
  FieldTarget target;
};

/// Stores `value` in `target`. Null leaves the target as it was; false for a
/// value of another type, which leaves it as it was too.
bool fillField(const JsonValue& value, const FieldTarget& target);

/// Fills `fields` from `value`, which must be an object. Null leaves every
/// field as it was. Returns false for any other kind of value or a member of
/// the wrong type.
bool decodeRecordFields(const JsonValue& value, const std::vector<RecordField>& fields);

/// The value of a number written as an integer (JsonValue::isInteger) when
/// it fits in 64 bits, as the records take whole numbers.
bool wholeNumberFrom(const JsonNumber& number, std::int64_t* out);

}  // namespace quellmarch
