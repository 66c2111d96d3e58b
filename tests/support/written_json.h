// A value as the client writes it, for tests that compare the bytes.
#pragma once

#include <string>

#include "json/json_value.h"
#include "json/json_writer.h"

namespace quellmarch {

inline std::string written(const JsonValue& value, JsonStyle style = {}) {
  std::string out;
  appendJson(out, value, style);
  return out;
}

}  // namespace quellmarch
