// Shared by the tests and fuzz targets that hold the two forms of a value
// (checked text, and values) to the same output bytes.
#pragma once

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

}  // namespace quellmarch::test
