#include "json/record_fields.h"

#include <cmath>
#include <optional>

#include "base/whole_number.h"

namespace quellmarch {
namespace {

const RecordField* fieldFor(std::string_view key, const std::vector<RecordField>& fields) {
  const int index = memberIndex(key, fields.size(), [&fields](std::size_t i) { return fields[i].name; });
  return index < 0 ? nullptr : &fields[static_cast<std::size_t>(index)];
}

struct MemberStore {
  const JsonValue& value;

  bool operator()(std::string* out) const {
    if (value.isNull()) return true;
    if (value.kind() != JsonValue::Kind::kString) return false;
    *out = value.asString();
    return true;
  }
  bool operator()(bool* out) const {
    if (value.isNull()) return true;
    if (value.kind() != JsonValue::Kind::kBool) return false;
    *out = value.asBool();
    return true;
  }
  bool operator()(std::int64_t* out) const {
    if (value.isNull()) return true;
    // An integer only: a number written with a fraction or an exponent is of
    // another type, even when its value is whole.
    return value.isInteger() && wholeNumberFrom(value.asNumber(), out);
  }
};

}  // namespace

bool wholeNumberFrom(const JsonNumber& number, std::int64_t* out) {
  if (!number.exactText.empty()) {
    const std::optional<std::int64_t> parsed = parseWholeNumber(number.exactText);
    if (!parsed) return false;
    *out = *parsed;
    return true;
  }
  // Without exact digits the reader held the value as a double, which is
  // exact for integers up to 2^53.
  constexpr double kExactLimit = 9007199254740992.0;
  const double v = number.value;
  if (!std::isfinite(v) || std::trunc(v) != v || std::fabs(v) > kExactLimit) return false;
  *out = static_cast<std::int64_t>(v);
  return true;
}

bool fillField(const JsonValue& value, const FieldTarget& target) { return std::visit(MemberStore{value}, target); }

bool decodeRecordFields(const JsonValue& value, const std::vector<RecordField>& fields) {
  if (value.isNull()) return true;
  if (!value.isObject()) return false;
  bool fits = true;
  for (const JsonMember& member : value.members()) {
    const RecordField* field = fieldFor(member.key, fields);
    if (field == nullptr) continue;
    if (!fillField(member.value, field->target)) fits = false;
  }
  return fits;
}

}  // namespace quellmarch
