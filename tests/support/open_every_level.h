// Shared by the tests and fuzz targets that hold the two forms of a value
// (checked text, and values) to the same output bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "json/json_value.h"

namespace quellmarch::test {

/// Opens every level of `root`, so that nothing of it is left as checked text
/// and it is written as values.
inline void openEveryLevel(const JsonValue& root) {
  std::vector<const JsonValue*> pending{&root};
  while (!pending.empty()) {
    const JsonValue& value = *pending.back();
    pending.pop_back();
    switch (value.kind()) {
      case JsonValue::Kind::kArray:
        for (const JsonValue& item : value.items()) pending.push_back(&item);
        break;
      case JsonValue::Kind::kObject:
        for (const JsonMember& member : value.members()) pending.push_back(&member.value);
        break;
      case JsonValue::Kind::kString: (void)value.asString(); break;
      case JsonValue::Kind::kNumber: (void)value.asNumber(); break;
      case JsonValue::Kind::kBool: (void)value.asBool(); break;
      case JsonValue::Kind::kNull: break;
    }
  }
}

/// Whether openEveryLevel stays quick on the value of JSON text `text`.
/// Opening a level steps over every value inside it that the reader did not
/// record, so opening them all costs up to the depth times the size: a fuzzed
/// answer 10,000 levels deep would take minutes. The program itself opens
/// only the levels it needs, and writes without opening any.
inline bool openingEveryLevelIsQuick(std::string_view text) {
  constexpr std::size_t kMostBytesSteppedOver = std::size_t{4} << 20;
  std::size_t depth = 0, deepest = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '"':
        // To the closing quote: a backslash's next byte is never one.
        for (++i; i < text.size() && text[i] != '"'; ++i) i += text[i] == '\\' ? 1 : 0;
        break;
      case '{':
      case '[': deepest = std::max(deepest, ++depth); break;
      case '}':
      case ']': depth -= depth > 0 ? 1 : 0; break;
      default: break;
    }
  }
  return deepest * text.size() <= kMostBytesSteppedOver;
}

}  // namespace quellmarch::test
