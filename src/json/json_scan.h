// The scanning core of the answer reader (json_scan.cpp), shared by the
// reader of first values and by the code that opens and writes checked JSON
// text. Internal to the reader: everything else goes through json_reader.h or
// checked_json.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "json/json_value.h"
#include "json/white_space.h"
#include "platform/byte_scan.h"

namespace quellmarch::json_scan {

// The writer of trees and the destructors of JsonValue recurse once per
// level, so the reader refuses what they could not handle safely.
constexpr std::size_t kMaxNesting = 10000;

// Containers are recorded when a document is checked so that they need not
// be scanned again. A member's value from this size on is recorded: opening
// an object and listing a large one's members step over their values, and
// smaller values are quicker to scan again than to keep. An element of an
// array is written and opened in turn, so only elements of the second size
// are recorded, for the callers that step over them and for the writer,
// which tells large objects by their record.
constexpr std::size_t kRecordedContainerBytes = 128;
constexpr std::size_t kRecordedElementBytes = std::size_t{64} << 10;
// At most one container is recorded per this many bytes of text, which bounds
// the record at an eighth of the text's size.
constexpr std::size_t kTextBytesPerRecordedContainer = 64;
// Objects, and containers that are a member's value, from this size on are
// recorded even when that room is used up: the writer lists such an object's
// members first, and without their records every level of a deeply nested
// answer would be scanned again by each level around it, which costs time in
// step with the depth times the size. Containers of this size, at most
// 10,000 deep, take less room than their text.
constexpr std::size_t kAlwaysRecordedBytes = kRecordedElementBytes;

/// Strings are most of an answer; where the machine has 16-byte vectors
/// their plain runs are searched 16 bytes at a time.
constexpr bool kWideScan = byte_scan::kWideUsable;

/// The index in p[0, 16) of the first quote or backslash, or byte below 0x20
/// when `kControls`, or byte at or above 0x80 when `kNonAscii`; 16 for none.
template <bool kControls, bool kNonAscii>
inline std::size_t firstStringStop16(const char* p) {
  const byte_scan::Wide bytes = byte_scan::loadWide(p);
  byte_scan::Wide hits = byte_scan::either(byte_scan::wideEqualTo(bytes, '"'), byte_scan::wideEqualTo(bytes, '\\'));
  if constexpr (kControls) hits = byte_scan::either(hits, byte_scan::wideAtMost(bytes, 0x1F));
  unsigned marks = byte_scan::wideMarks(hits);
  if constexpr (kNonAscii) marks |= byte_scan::wideMarks(bytes);
  return byte_scan::firstWideMarked(marks);
}

/// Reads JSON text from a position. The checking pass accepts and refuses
/// exactly what reading values does, without building them.
class Reader {
 public:
  explicit Reader(std::string_view text, std::size_t pos = 0) : s_(text), pos_(pos) {}

  std::size_t pos() const { return pos_; }

  /// Checks the value at the position, containers included, and moves past it.
  /// When `containers` is given, the objects and arrays of the sizes above
  /// are added to it in the order they start, as many as the room allows and
  /// every one of kAlwaysRecordedBytes; `allRecorded` tells whether each of
  /// the latter is there (only text beyond 4 GiB has some missing).
  Error checkValue(std::vector<CheckedContainer>* containers = nullptr, bool* allRecorded = nullptr);

  /// Reads the string whose opening quote is at the position: escapes
  /// decoded, invalid UTF-8 and lone surrogates turned into U+FFFD.
  Error readString(std::string& out);
  /// The same, appended to what `out` holds.
  Error appendString(std::string& out);
  /// Reads the number at the position (an integer beyond 2^53 keeps its text).
  Error readNumber(JsonValue& out);
  /// Reads the string, number or literal at the position.
  Error readScalar(JsonValue& out);

 private:
  Error fail(std::string_view what) const;
  void skipSpace() { pos_ = skipJsonWhiteSpace(s_, pos_); }
  bool consume(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  Error checkMemberName();
  Error checkString();
  Error checkNumber();
  /// Moves past a number's text; sets the facts both number passes need.
  struct NumberText {
    std::size_t start, digitsStart, digitsEnd, exponentStart;
    bool isInteger;
  };
  Error scanNumber(NumberText& n);
  Error readEscape(std::string* out);
  Error readLiteral(std::string_view word);

  std::string_view s_;
  std::size_t pos_;
};

}  // namespace quellmarch::json_scan
