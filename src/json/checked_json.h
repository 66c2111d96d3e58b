// Values that the answer reader accepted, held as their text (CheckedJson,
// json_value.h). The text is read one level at a time when a caller looks
// inside, and written out directly without building values.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.h"
#include "json/json_writer.h"

namespace quellmarch {

/// The value of `checked` read one level deep: a string, number or literal as
/// its value; an object (a map) or array with its members or elements, each
/// again as checked text.
JsonValue readCheckedLevel(const CheckedJson& checked);

/// A member of a checked object: its name, decoded, and where its value is.
struct CheckedMember {
  std::string_view name;  ///< in the text, or in the caller's store when the name needed decoding
  bool plainName;         ///< the name is plain ASCII without escapes, so it stands in the text as is
  bool plainString;       ///< the value is such a string
  std::size_t valueStart;
  std::size_t valueEnd;
};

/// Appends the members of the checked object at `offset` to `members`, in
/// the order sent, duplicates included. Names that needed decoding are kept
/// in `decodedNames` (a deque: earlier names stay where they are). Returns
/// the position after the closing brace.
std::size_t listCheckedMembers(const CheckedDocument& document, std::size_t offset,
                               std::vector<CheckedMember>& members, std::deque<std::string>& decodedNames);

/// Where the value starting at `pos` of a checked document ends.
std::size_t checkedValueEnd(const CheckedDocument& document, std::size_t pos);

/// Reads the string whose opening quote is at `pos` of checked text into
/// `out`, decoded and repaired as the reader does.
void readCheckedString(std::string_view text, std::size_t pos, std::string& out);
/// Appends the string whose opening quote is at `pos` of checked text to
/// `out`, decoded and repaired as the reader does; returns where it ends
/// (after its closing quote).
std::size_t appendCheckedString(std::string_view text, std::size_t pos, std::string& out);
/// Reads the string, number or literal at `pos` of checked text.
JsonValue readCheckedScalar(std::string_view text, std::size_t pos);

}  // namespace quellmarch
