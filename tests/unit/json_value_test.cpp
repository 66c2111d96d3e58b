#include <gtest/gtest.h>

#include <string>

#include "json/json_value.h"

namespace quellmarch {
namespace {

// Destroying a value must not recurse once per level: a chain this deep would
// exhaust the call stack if it did. Rows with nested cells take the other
// path of the release (children with children, but no deeper).
TEST(JsonValueLifetime, DeepAndWideValuesAreDestroyedSafely) {
  constexpr int kLevels = 400000;
  JsonValue chain = JsonValue::string("bottom");
  for (int i = 0; i < kLevels; ++i) {
    if (i % 2 == 0) {
      JsonValue::Array items;
      items.push_back(std::move(chain));
      chain = JsonValue::makeArray(std::move(items));
    } else {
      JsonValue object = JsonValue::makeMap();
      object.set("k", std::move(chain));
      chain = std::move(object);
    }
  }
  int depth = 0;
  const JsonValue* at = &chain;
  while (at->kind() != JsonValue::Kind::kString) {
    at = at->kind() == JsonValue::Kind::kArray ? &at->items().front() : at->find("k");
    ++depth;
  }
  EXPECT_EQ(depth, kLevels);
  EXPECT_EQ(at->asString(), "bottom");

  JsonValue table = JsonValue::makeArray();
  for (int i = 0; i < 1000; ++i) {
    JsonValue row = JsonValue::makeMap();
    row.set("id", JsonValue::integer(i));
    JsonValue owner = JsonValue::makeMap();
    owner.set("name", JsonValue::string("Kim"));
    row.set("owner", std::move(owner));
    table.items().push_back(std::move(row));
  }
  EXPECT_EQ(table.items().back().find("owner")->find("name")->asString(), "Kim");
}  // both are destroyed here

}  // namespace
}  // namespace quellmarch
