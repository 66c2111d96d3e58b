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
/// the position after the closing brace. `recordCursor` is an index of the
/// document's records that no record of a container inside the object comes
/// before (0 always is; see findRecordedContainer).
std::size_t listCheckedMembers(const CheckedDocument& document, std::size_t offset,
                               std::vector<CheckedMember>& members, std::deque<std::string>& decodedNames,
                               std::size_t recordCursor = 0);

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

// Steps over checked text that the reader's own files share (the writer of
// checked text among them); nothing outside json/ uses them.
namespace quellmarch::json_scan {

/// A string of checked text: where it ends (after its closing quote), and
/// whether its text is plain ASCII without escapes, which reads as itself.
struct CheckedString {
  std::size_t end;
  bool plainAscii;
};
/// The string whose opening quote is at `pos`, in checked text.
CheckedString scanCheckedString(std::string_view s, std::size_t pos);
/// The end of the string whose opening quote is at `pos`, in checked text.
std::size_t skipCheckedString(std::string_view s, std::size_t pos);
/// The end of the value that starts at `pos`, in checked text.
std::size_t skipCheckedValue(std::string_view s, std::size_t pos);
/// The same in a checked document, looking recorded containers up.
std::size_t skipCheckedValue(const CheckedDocument& document, std::size_t pos);
/// The end of the object or array at `pos` of checked text when it closes
/// within `limit` bytes, else npos.
std::size_t skipContainerWithin(std::string_view s, std::size_t pos, std::size_t limit);
/// The bytes of objects and arrays that the two scans above stepped over on
/// this thread so far: what reading and writing an answer scanned more than
/// once, or in vain, is counted here, and tests hold it to the answer's size.
std::size_t containerBytesSteppedOver();
/// True when a string's text between its quotes reads back as the same
/// bytes: no escapes, and every byte part of a valid UTF-8 sequence.
bool readsAsItself(std::string_view content);

/// The index of the recorded container that starts at `pos`, or npos.
/// `cursor` is an index no recorded container at or after `pos` comes before
/// (0 always is); it moves on to just after the container found, or to the
/// first one after `pos`, so that walking values in text order finds each
/// recorded container in a step or two.
std::size_t findRecordedContainer(const std::vector<CheckedContainer>& containers, std::size_t pos,
                                  std::size_t& cursor);

}  // namespace quellmarch::json_scan
