// Writing checked JSON text (CheckedJson, json_value.h) straight from the
// text, without building values.
#pragma once

#include <string>

#include "json/json_value.h"
#include "json/json_writer.h"

namespace quellmarch {

/// Appends checked JSON text in the form appendJson gives the values the
/// reader would build from it: maps sorted with the last duplicate winning,
/// strings repaired and escaped, numbers through their double value.
void appendCheckedJson(std::string& out, const CheckedJson& checked, JsonStyle style);

}  // namespace quellmarch
