/*
 * Implements JsonValue's factories, its object member access and a destructor that avoids deep
 * recursion. Set replaces a member with the same key, and Append adds a member without searching.
 * Find scans from the end, so the last duplicate appended wins. Destruction first checks whether
 * any direct child is a non-empty container. Only then are the descendants moved onto an explicit
 * stack and emptied one at a time.
 */
#include "output/json_value.h"

#include <cmath>

namespace quellmarch {

namespace {

// Empty containers count as flat, since destroying them recurses no further.
bool isNonEmptyContainer(const JsonValue& v) {
  if (v.kind() == JsonValue::Kind::Array) return !v.items().empty();
  if (v.kind() == JsonValue::Kind::Object) return !v.members().empty();
  return false;
}

/// Moves the direct children of `v` onto `pending`, leaving `v` empty.
void moveChildren(JsonValue& v, std::vector<JsonValue>& pending) {
  if (v.kind() == JsonValue::Kind::Array) {
    for (JsonValue& item : v.items()) pending.push_back(std::move(item));
    v.items().clear();
  } else if (v.kind() == JsonValue::Kind::Object) {
    for (JsonMember& member : v.members()) pending.push_back(std::move(member.value));
    v.members().clear();
  }
}

}  // namespace

JsonValue::~JsonValue() { releaseNestedValues(); }

void JsonValue::releaseNestedValues() noexcept {
  // Flat containers (the common case) are destroyed as they are.
  bool nested = false;
  if (kind() == Kind::Array) {
    for (const JsonValue& item : items()) nested = nested || isNonEmptyContainer(item);
  } else if (kind() == Kind::Object) {
    for (const JsonMember& member : members()) nested = nested || isNonEmptyContainer(member.value);
  }
  // With only scalar or empty children, ordinary destruction goes at most one level deep.
  if (!nested) return;
  std::vector<JsonValue> pending;
  moveChildren(*this, pending);
  // Each popped value gives up its children before it is destroyed, so the stack grows with the
  // nesting while the call depth stays constant.
  while (!pending.empty()) {
    JsonValue next = std::move(pending.back());
    pending.pop_back();
    moveChildren(next, pending);
  }  // `next` holds no children when it is destroyed here
}

JsonValue JsonValue::Bool(bool b) {
  JsonValue v;
  v.data_ = b;
  return v;
}

JsonValue JsonValue::Number(double d) {
  JsonValue v;
  v.data_ = JsonNumber{d, {}};
  return v;
}

JsonValue JsonValue::Integer(std::int64_t i) {
  JsonValue v;
  // The decimal text keeps every digit: 9007199254740993 is written exactly, though its double
  // rounds to 9007199254740992.
  v.data_ = JsonNumber{static_cast<double>(i), std::to_string(i)};
  return v;
}

JsonValue JsonValue::ExactNumber(std::string text, double nearest) {
  JsonValue v;
  v.data_ = JsonNumber{nearest, std::move(text)};
  return v;
}

JsonValue JsonValue::String(std::string s) {
  JsonValue v;
  v.data_ = std::move(s);
  return v;
}

JsonValue JsonValue::MakeArray(Array items) {
  JsonValue v;
  v.data_ = std::move(items);
  return v;
}

JsonValue JsonValue::MakeMap() {
  JsonValue v;
  v.data_ = Members{};
  return v;
}

JsonValue JsonValue::MakeRecord() {
  JsonValue v = MakeMap();
  // A record is a map flagged to keep insertion order when written.
  v.keepOrder_ = true;
  return v;
}

// Linear search; members() throws std::bad_variant_access when the value is not an object.
JsonValue& JsonValue::Set(std::string key, JsonValue value) {
  Members& m = members();
  for (JsonMember& member : m) {
    if (member.key == key) {
      // The value is replaced in place, so the member keeps its position in a record.
      member.value = std::move(value);
      return member.value;
    }
  }
  m.push_back(JsonMember{std::move(key), std::move(value)});
  return m.back().value;
}

void JsonValue::Append(std::string key, JsonValue value) {
  members().push_back(JsonMember{std::move(key), std::move(value)});
}

const JsonValue* JsonValue::Find(std::string_view key) const {
  const Members& m = members();
  for (auto it = m.rbegin(); it != m.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

}  // namespace quellmarch
