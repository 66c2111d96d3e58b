#include "json/json_value.h"

#include <cmath>
#include <new>

#include "json/checked_json.h"

namespace quellmarch {

JsonValue::~JsonValue() { releaseNestedValues(); }

bool JsonValue::holdsChildren() const noexcept {
  if (const Array* items = std::get_if<Array>(&data_)) return !items->empty();
  if (const Members* members = std::get_if<Members>(&data_)) return !members->empty();
  return false;
}

bool JsonValue::hasNestedChildren() const noexcept {
  if (const Array* items = std::get_if<Array>(&data_)) {
    for (const JsonValue& item : *items) {
      if (item.holdsChildren()) return true;
    }
  } else if (const Members* members = std::get_if<Members>(&data_)) {
    for (const JsonMember& member : *members) {
      if (member.value.holdsChildren()) return true;
    }
  }
  return false;
}

void JsonValue::moveNestedChildrenTo(std::vector<JsonValue>& pending) {
  if (Array* items = std::get_if<Array>(&data_)) {
    for (JsonValue& item : *items) {
      if (item.hasNestedChildren()) pending.push_back(std::move(item));
    }
  } else if (Members* members = std::get_if<Members>(&data_)) {
    for (JsonMember& member : *members) {
      if (member.value.hasNestedChildren()) pending.push_back(std::move(member.value));
    }
  }
}

void JsonValue::releaseNestedValues() noexcept {
  // Children without nested children of their own (the rows of a table, the
  // members of a record) are destroyed as they are, two levels down at most;
  // only deeper children are taken out and destroyed one at a time.
  if (!hasNestedChildren()) return;
  std::vector<JsonValue> pending;
  try {
    moveNestedChildrenTo(pending);
    while (!pending.empty()) {
      JsonValue next = std::move(pending.back());
      pending.pop_back();
      next.moveNestedChildrenTo(pending);
    }  // what `next` keeps is at most two levels deep when it is destroyed here
  } catch (const std::bad_alloc&) {
    // No room for the list: a value is often destroyed because memory ran
    // out. What is left goes the ordinary way, one call per level, which the
    // reader's nesting limit keeps within the stack.
  }
}

JsonValue JsonValue::boolean(bool b) {
  JsonValue v;
  v.data_ = b;
  return v;
}

JsonValue JsonValue::number(double d) {
  JsonValue v;
  v.data_ = JsonNumber{d, {}};
  return v;
}

JsonValue JsonValue::integerNumber(double d) {
  JsonValue v;
  v.data_ = JsonNumber{d, {}};
  v.integer_ = true;
  return v;
}

JsonValue JsonValue::integer(std::int64_t i) {
  JsonValue v;
  v.data_ = JsonNumber{static_cast<double>(i), std::to_string(i)};
  v.integer_ = true;
  return v;
}

JsonValue JsonValue::exactNumber(std::string text, double nearest) {
  JsonValue v;
  v.data_ = JsonNumber{nearest, std::move(text)};
  v.integer_ = true;
  return v;
}

bool JsonValue::isInteger() const {
  if (kind() != Kind::kNumber) return false;
  (void)opened();
  return integer_;
}

JsonValue JsonValue::string(std::string s) {
  JsonValue v;
  v.data_ = std::move(s);
  return v;
}

JsonValue JsonValue::makeArray(Array items) {
  JsonValue v;
  v.data_ = std::move(items);
  return v;
}

JsonValue JsonValue::makeMap() {
  JsonValue v;
  v.data_ = Members{};
  return v;
}

JsonValue JsonValue::makeRecord() {
  JsonValue v = makeMap();
  v.keepOrder_ = true;
  return v;
}

JsonValue JsonValue::checked(CheckedJson text) {
  JsonValue v;
  v.data_ = std::move(text);
  return v;
}

JsonValue::Data& JsonValue::opened() const {
  if (const CheckedJson* checked = checkedText()) {
    const CheckedJson text = *checked;  // keeps the text alive while it is read
    JsonValue level = readCheckedLevel(text);
    data_ = std::move(level.data_);
    integer_ = level.integer_;
  }
  return data_;
}

JsonValue& JsonValue::set(std::string key, JsonValue value) {
  Members& m = members();
  for (JsonMember& member : m) {
    if (member.key == key) {
      member.value = std::move(value);
      return member.value;
    }
  }
  m.push_back(JsonMember{std::move(key), std::move(value)});
  return m.back().value;
}

void JsonValue::append(std::string key, JsonValue value) {
  members().push_back(JsonMember{std::move(key), std::move(value)});
}

const JsonValue* JsonValue::find(std::string_view key) const {
  const Members& m = members();
  for (auto it = m.rbegin(); it != m.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

}  // namespace quellmarch
