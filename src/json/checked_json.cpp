// Stepping over and opening checked JSON text. The text was accepted whole by
// the reader, so the walks here never fail; each string, number and member
// name still goes through the reader's own decoding, or is taken as it stands
// only where that decoding would give back the same bytes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "json/checked_json.h"
#include "json/json_scan.h"
#include "json/checked_walk.h"
#include "json/white_space.h"
#include "platform/byte_scan.h"
#include "platform/utf8.h"

namespace quellmarch {
namespace json_scan {

namespace {

/// Moves `pos` up to the next quote or backslash, or byte at or above 0x80
/// when `kNonAscii`, in checked text (which holds no raw control
/// characters), looking at many bytes at a time; stops short of the end.
template <bool kNonAscii>
std::size_t skipToStringStop(std::string_view s, std::size_t pos) {
  if constexpr (kWideScan) {
    while (pos + 16 <= s.size()) {
      const std::size_t stop = firstStringStop16<false, kNonAscii>(s.data() + pos);
      pos += stop;
      if (stop < 16) return pos;
    }
  }
  if constexpr (byte_scan::kUsable) {
    while (pos + 8 <= s.size()) {
      const std::uint64_t w = byte_scan::load(s.data() + pos);
      std::uint64_t marks = byte_scan::equalTo(w, '"') | byte_scan::equalTo(w, '\\');
      if constexpr (kNonAscii) marks |= byte_scan::nonAscii(w);
      if (marks != 0) return pos + byte_scan::firstMarked(marks);
      pos += 8;
    }
  }
  return pos;  // the rest is looked at byte by byte
}

}  // namespace

std::size_t skipCheckedString(std::string_view s, std::size_t pos) { return checked_walk::stringEnd(s, pos); }

CheckedString scanCheckedString(std::string_view s, std::size_t pos) {
  bool plainAscii = true;
  ++pos;  // the opening quote
  for (;;) {
    pos = plainAscii ? skipToStringStop<true>(s, pos) : skipToStringStop<false>(s, pos);
    const char c = s[pos];
    if (c == '"') return CheckedString{pos + 1, plainAscii};
    if (c == '\\') {
      plainAscii = false;
      pos += 2;  // the escape's first character can be neither a quote nor the end
    } else {
      if (static_cast<unsigned char>(c) >= 0x80) plainAscii = false;
      ++pos;
    }
  }
}

namespace {

/// The bytes of containers stepped over by this thread (see the header).
thread_local std::size_t steppedContainerBytes = 0;

/// Steps over the byte at `pos` of a checked container (a whole string at a
/// quote), counting nesting in `depth`; gives the end of the container when
/// that byte closed it, else npos.
std::size_t stepInContainer(std::string_view s, std::size_t& pos, std::size_t& depth) {
  const char c = s[pos];
  if (c == '"') {
    pos = skipCheckedString(s, pos);
    return std::string_view::npos;
  }
  if (c == '{' || c == '[') {
    ++depth;
  } else if ((c == '}' || c == ']') && --depth == 0) {
    return ++pos;
  }
  ++pos;
  return std::string_view::npos;
}

}  // namespace

std::size_t skipCheckedValue(std::string_view s, std::size_t pos) {
  const char first = s[pos];
  if (first == '"') return skipCheckedString(s, pos);
  if (first != '{' && first != '[') {
    return checked_walk::scalarEnd(s, pos);
  }
  const std::size_t start = pos;
  std::size_t depth = 0;
  for (;;) {
    // Brackets and braces differ from each other's kind only in bit 0x20.
    if constexpr (byte_scan::kWideUsable) {
      while (pos + byte_scan::kWideBytes <= s.size()) {
        const byte_scan::Wide bytes = byte_scan::loadWide(s.data() + pos);
        const byte_scan::Wide folded = byte_scan::wideWithBits(bytes, 0x20);
        const byte_scan::Wide brackets =
            byte_scan::either(byte_scan::wideEqualTo(folded, '{'), byte_scan::wideEqualTo(folded, '}'));
        const unsigned marks = byte_scan::wideMarks(byte_scan::either(byte_scan::wideEqualTo(bytes, '"'), brackets));
        if (marks != 0) {
          pos += byte_scan::firstWideMarked(marks);
          break;
        }
        pos += byte_scan::kWideBytes;
      }
    }
    if constexpr (byte_scan::kUsable) {
      while (pos + 8 <= s.size()) {
        const std::uint64_t w = byte_scan::load(s.data() + pos);
        const std::uint64_t folded = w | (byte_scan::kOnes * 0x20);
        const std::uint64_t marks = byte_scan::equalTo(w, '"') | byte_scan::equalTo(folded, '{') |
                                    byte_scan::equalTo(folded, '}');
        if (marks != 0) {
          pos += byte_scan::firstMarked(marks);
          break;
        }
        pos += 8;
      }
    }
    if (const std::size_t end = stepInContainer(s, pos, depth); end != std::string_view::npos) {
      steppedContainerBytes += end - start;
      return end;
    }
  }
}

/// The end of the object or array at `pos` when it closes within `limit`
/// bytes, else npos.
std::size_t skipContainerWithin(std::string_view s, std::size_t pos, std::size_t limit) {
  const std::size_t start = pos;
  const std::size_t stop = std::min(s.size(), pos + limit);
  std::size_t depth = 0;
  while (pos < stop) {
    if (const std::size_t end = stepInContainer(s, pos, depth); end != std::string_view::npos) {
      steppedContainerBytes += end - start;
      return end;
    }
  }
  steppedContainerBytes += pos - start;
  return std::string_view::npos;
}

std::size_t containerBytesSteppedOver() { return steppedContainerBytes; }

std::size_t skipCheckedValue(const CheckedDocument& document, std::size_t pos) {
  const std::string_view s = *document.text;
  if (s[pos] != '{' && s[pos] != '[') return skipCheckedValue(s, pos);
  // Containers below the recorded size are never recorded.
  if (const std::size_t end = skipContainerWithin(s, pos, kRecordedContainerBytes); end != std::string_view::npos) {
    return end;
  }
  std::size_t cursor = 0;
  const std::size_t found = findRecordedContainer(document.containers, pos, cursor);
  if (found != std::string_view::npos) return document.containers[found].end;
  return skipCheckedValue(s, pos);
}

std::size_t findRecordedContainer(const std::vector<CheckedContainer>& containers, std::size_t pos,
                                  std::size_t& cursor) {
  constexpr int kSteps = 4;
  const std::size_t count = containers.size();
  std::size_t i = cursor;
  // The next recorded container is nearly always the one wanted, or a few
  // further on, past those nested in the value before.
  for (int step = 0; step < kSteps && i < count && containers[i].start < pos; ++step) ++i;
  if (i < count && containers[i].start < pos) {
    i = static_cast<std::size_t>(
        std::lower_bound(containers.begin() + static_cast<std::ptrdiff_t>(i), containers.end(), pos,
                         [](const CheckedContainer& c, std::size_t at) { return c.start < at; }) -
        containers.begin());
  }
  if (i < count && containers[i].start == pos) {
    cursor = i + 1;
    return i;
  }
  cursor = i;
  return std::string_view::npos;
}

/// True when a string's text between its quotes reads back as the same
/// bytes: no escapes, and every byte part of a valid UTF-8 sequence.
bool readsAsItself(std::string_view content) {
  if (content.find('\\') != std::string_view::npos) return false;
  for (std::size_t i = 0; i < content.size();) {
    const std::size_t valid = utf8::validSequenceSize(content, i);
    if (valid == 0) return false;
    i += valid;
  }
  return true;
}

}  // namespace json_scan

namespace {

/// The value at `pos` of the checked text, kept as text.
JsonValue readCheckedMember(const CheckedJson& checked, std::size_t& pos) {
  const std::size_t end = json_scan::skipCheckedValue(*checked.document, pos);
  JsonValue value = JsonValue::checked(CheckedJson{checked.document, pos, end - pos});
  pos = end;
  return value;
}

/// Walks the members of the checked object whose "{" is at `offset`: for each,
/// `visit(nameAt, name, valueAt)` is given where its name and value start and
/// gives back where the value ends. Returns the position after the "}".
template <typename Visit>
std::size_t forEachCheckedMember(std::string_view s, std::size_t offset, Visit visit) {
  std::size_t pos = skipJsonWhiteSpace(s, offset + 1);
  while (s[pos] != '}') {
    const json_scan::CheckedString name = json_scan::scanCheckedString(s, pos);
    const std::size_t valueAt = checked_walk::memberValue(s, name.end);
    pos = skipJsonWhiteSpace(s, visit(pos, name, valueAt));
    if (s[pos] == ',') pos = skipJsonWhiteSpace(s, pos + 1);
  }
  return pos + 1;
}

}  // namespace

std::size_t listCheckedMembers(const CheckedDocument& document, std::size_t offset,
                               std::vector<CheckedMember>& members, std::deque<std::string>& decodedNames,
                               std::size_t recordCursor) {
  const std::string_view s = *document.text;
  return forEachCheckedMember(s, offset, [&](std::size_t nameAt, const json_scan::CheckedString& name,
                                             std::size_t valueAt) {
    CheckedMember m{s.substr(nameAt + 1, name.end - nameAt - 2), name.plainAscii, false, valueAt, 0};
    if (!name.plainAscii && !json_scan::readsAsItself(m.name)) {
      readCheckedString(s, nameAt, decodedNames.emplace_back());
      m.name = decodedNames.back();
    }
    if (s[valueAt] == '"') {
      const json_scan::CheckedString string = json_scan::scanCheckedString(s, valueAt);
      m.valueEnd = string.end;
      m.plainString = string.plainAscii;
    } else if (s[valueAt] != '{' && s[valueAt] != '[') {
      m.valueEnd = checked_walk::scalarEnd(s, valueAt);
    } else {
      // The values are met in the order their records stand: a record is
      // looked up first, in a step or two; a container without one is small
      // (or beyond where the reader records), and is scanned.
      const std::size_t found = json_scan::findRecordedContainer(document.containers, valueAt, recordCursor);
      m.valueEnd = found != std::string_view::npos ? document.containers[found].end
                                                   : json_scan::skipCheckedValue(s, valueAt);
    }
    members.push_back(m);
    return m.valueEnd;
  });
}

std::size_t checkedValueEnd(const CheckedDocument& document, std::size_t pos) {
  return json_scan::skipCheckedValue(document, pos);
}

void readCheckedString(std::string_view text, std::size_t pos, std::string& out) {
  json_scan::Reader reader(text, pos);
  (void)reader.readString(out);  // checked text: cannot fail
}

std::size_t appendCheckedString(std::string_view text, std::size_t pos, std::string& out) {
  json_scan::Reader reader(text, pos);
  (void)reader.appendString(out);  // checked text: cannot fail
  return reader.pos();
}

JsonValue readCheckedScalar(std::string_view text, std::size_t pos) {
  JsonValue value;
  json_scan::Reader reader(text, pos);
  (void)reader.readScalar(value);  // checked text: cannot fail
  return value;
}

/// Room for this many gathered members or elements is kept between calls;
/// the room a long list needed is given back.
constexpr std::size_t kKeptGatheringRoom = 4096;

JsonValue readCheckedLevel(const CheckedJson& checked) {
  const std::string_view s = *checked.document->text;
  std::size_t pos = checked.offset;
  if (s[pos] != '[' && s[pos] != '{') return readCheckedScalar(s, pos);
  // Members and elements are gathered on a list kept between calls, so the
  // level's own list is made once at its final size.
  if (s[pos] == '[') {
    thread_local JsonValue::Array gathered;
    gathered.clear();
    for (pos = checked_walk::firstPart(s, pos); s[pos] != ']'; pos = checked_walk::nextPart(s, pos)) {
      gathered.push_back(readCheckedMember(checked, pos));
    }
    JsonValue::Array items(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
    gathered.clear();
    if (gathered.capacity() > kKeptGatheringRoom) JsonValue::Array().swap(gathered);
    return JsonValue::makeArray(std::move(items));
  }
  thread_local JsonValue::Members gathered;
  gathered.clear();
  forEachCheckedMember(s, pos, [&](std::size_t nameAt, const json_scan::CheckedString& name, std::size_t valueAt) {
    JsonMember& member = gathered.emplace_back();
    if (name.plainAscii) {
      member.key.assign(s.data() + nameAt + 1, name.end - nameAt - 2);
    } else {
      readCheckedString(s, nameAt, member.key);
    }
    member.value = readCheckedMember(checked, valueAt);
    return valueAt;
  });
  JsonValue object = JsonValue::makeMap();
  object.members().assign(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
  gathered.clear();
  if (gathered.capacity() > kKeptGatheringRoom) JsonValue::Members().swap(gathered);
  return object;
}


}  // namespace quellmarch
