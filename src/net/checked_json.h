// Values that the answer reader accepted, held as their text (CheckedJson,
// json_value.h). The text is read one level at a time when a caller looks
// inside, and written out directly without building values.
#pragma once

#include <string>
#include <string_view>

#include "output/json_value.h"
#include "output/json_writer.h"

namespace quellmarch {

/// The value of `checked` read one level deep: a string, number or literal as
/// its value; an object (a map) or array with its members or elements, each
/// again as checked text.
JsonValue readCheckedLevel(const CheckedJson& checked);

/// Appends checked JSON text in the form AppendJson gives the values the
/// reader would build from it: maps sorted with the last duplicate winning,
/// strings repaired and escaped, numbers through their double value.
void appendCheckedJson(std::string& out, const CheckedJson& checked, JsonStyle style);

}  // namespace quellmarch
