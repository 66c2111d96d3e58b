// Opening and writing checked JSON text. The text was accepted whole by the
// reader, so the walks here never fail; each string, number and member name
// still goes through the reader's own decoding, or is copied only where that
// decoding would give back the same bytes.
#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "json/json_scan.h"
#include "json/checked_json.h"
#include "platform/byte_scan.h"
#include "platform/utf8.h"

namespace quellmarch {
namespace json_scan {

CheckedString scanCheckedString(std::string_view s, std::size_t pos) {
  bool plainAscii = true;
  ++pos;  // the opening quote
  for (;;) {
    if constexpr (byte_scan::kUsable) {
      while (pos + 8 <= s.size()) {
        const std::uint64_t w = byte_scan::Load(s.data() + pos);
        std::uint64_t marks = byte_scan::EqualTo(w, '"') | byte_scan::EqualTo(w, '\\');
        if (plainAscii) marks |= byte_scan::NonAscii(w);
        if (marks != 0) {
          pos += byte_scan::FirstMarked(marks);
          break;
        }
        pos += 8;
      }
    }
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

/// The bytes that may follow a number or literal in checked text.
constexpr auto kEndsScalar = [] {
  std::array<bool, 256> ends{};
  for (const unsigned char c : {',', '}', ']', ' ', '\t', '\n', '\r'}) ends[c] = true;
  return ends;
}();

}  // namespace

std::size_t skipCheckedValue(std::string_view s, std::size_t pos) {
  const char first = s[pos];
  if (first == '"') return skipCheckedString(s, pos);
  if (first != '{' && first != '[') {
    // A number or literal ends at the first byte that cannot belong to one.
    while (pos < s.size() && !kEndsScalar[static_cast<unsigned char>(s[pos])]) ++pos;
    return pos;
  }
  std::size_t depth = 0;
  for (;;) {
    if constexpr (byte_scan::kUsable) {
      // Brackets and braces differ from each other's kind only in bit 0x20.
      while (pos + 8 <= s.size()) {
        const std::uint64_t w = byte_scan::Load(s.data() + pos);
        const std::uint64_t folded = w | (byte_scan::kOnes * 0x20);
        const std::uint64_t marks = byte_scan::EqualTo(w, '"') | byte_scan::EqualTo(folded, '{') |
                                    byte_scan::EqualTo(folded, '}');
        if (marks != 0) {
          pos += byte_scan::FirstMarked(marks);
          break;
        }
        pos += 8;
      }
    }
    const char c = s[pos];
    if (c == '"') {
      pos = skipCheckedString(s, pos);
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return pos + 1;
    }
    ++pos;
  }
}

std::size_t skipCheckedValue(const CheckedDocument& document, std::size_t pos) {
  const std::string_view s = *document.text;
  const std::vector<std::pair<std::size_t, std::size_t>>& large = document.largeContainers;
  if ((s[pos] == '{' || s[pos] == '[') && !large.empty()) {
    const auto it = std::lower_bound(large.begin(), large.end(), std::make_pair(pos, std::size_t{0}));
    if (it != large.end() && it->first == pos) return it->second;
  }
  return skipCheckedValue(s, pos);
}

}  // namespace json_scan

namespace {

using json_scan::skipSpace;

/// The value at `pos` of the checked text, kept as text.
JsonValue readCheckedMember(const CheckedJson& checked, std::size_t& pos) {
  const std::size_t end = json_scan::skipCheckedValue(*checked.document, pos);
  JsonValue value = JsonValue::Checked(CheckedJson{checked.document, pos, end - pos});
  pos = end;
  return value;
}

/// True when a string's text between its quotes reads back as the same
/// bytes: no escapes, and every byte part of a valid UTF-8 sequence.
bool readsAsItself(std::string_view content) {
  if (content.find('\\') != std::string_view::npos) return false;
  for (std::size_t i = 0; i < content.size();) {
    const std::size_t valid = utf8::ValidSequenceSize(content, i);
    if (valid == 0) return false;
    i += valid;
  }
  return true;
}

/// True for an integer, whose text is written as it is: up to 2^53 a double
/// holds it exactly and is written back with the same digits, and beyond
/// that the reader keeps its digits.
bool isInteger(std::string_view number) {
  return std::all_of(number.begin() + (number[0] == '-' ? 1 : 0), number.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

/// Writes checked text without building values. Objects need their members
/// sorted, so each open object lists its members (names and where their values
/// are) on a shared stack; containers are walked with an explicit stack of
/// frames, so no depth the reader accepts can exhaust the call stack.
class CheckedWriter {
 public:
  CheckedWriter(std::string& out, const CheckedJson& checked, JsonStyle style)
      : out_(out), document_(*checked.document), s_(*document_.text), style_(style) {}

  /// Writes the value at `pos` of the document.
  void Write(std::size_t pos);

 private:
  struct Member : CheckedMember {
    std::size_t order;  ///< position in the object, so the last duplicate can win
  };
  struct Frame {
    bool isObject;
    std::size_t first;        ///< object: its first member on the stack
    std::size_t next;         ///< object: the member being written
    std::size_t end;          ///< object: one past its last member kept
    std::size_t decodedMark;  ///< object: decodedKeys_ before its names
    std::size_t after;        ///< object: the position after its closing brace
  };

  Frame openObject(std::size_t pos);
  void sortMembers(Frame& frame);
  void writeMemberName(const Member& m);
  /// Writes the string, number or literal from `pos` to `end`.
  void writeScalar(std::size_t pos, std::size_t end, bool plainString);

  std::string& out_;
  const CheckedDocument& document_;
  std::string_view s_;
  JsonStyle style_;
  std::vector<Member> members_;
  std::vector<CheckedMember> listed_;
  std::vector<Frame> frames_;
  std::deque<std::string> decodedKeys_;  ///< a deque, so names stay where they are
  std::string decoded_;
};

/// Byte order of names; most differ in their first byte.
bool keyLess(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

void CheckedWriter::Write(std::size_t pos) {  // `pos`: where the next value to write starts
  // When the value at `pos` is a member's, its end and kind are known already.
  std::size_t knownEnd = std::string_view::npos;
  bool knownPlain = false;
  const auto startMember = [&](const Member& m) {
    writeMemberName(m);
    pos = m.valueStart;
    knownEnd = m.valueEnd;
    knownPlain = m.plainString;
  };
  for (;;) {
    std::size_t after;  // where the value just written ends
    const char c = s_[pos];
    if (c == '{') {
      Frame frame = openObject(pos);
      out_.push_back('{');
      if (frame.next < frame.end) {
        frames_.push_back(frame);
        startMember(members_[frame.next]);
        continue;
      }
      out_.push_back('}');
      after = frame.after;
    } else if (c == '[') {
      out_.push_back('[');
      const std::size_t first = skipSpace(s_, pos + 1);
      if (s_[first] != ']') {
        frames_.push_back(Frame{false, 0, 0, 0, 0, 0});
        pos = first;
        knownEnd = std::string_view::npos;
        continue;
      }
      out_.push_back(']');
      after = first + 1;
    } else {
      bool plainString = false;
      if (knownEnd != std::string_view::npos) {
        after = knownEnd;
        plainString = knownPlain;
      } else if (c == '"') {
        const json_scan::CheckedString string = json_scan::scanCheckedString(s_, pos);
        after = string.end;
        plainString = string.plainAscii;
      } else {
        after = json_scan::skipCheckedValue(s_, pos);
      }
      writeScalar(pos, after, plainString);
    }
    knownEnd = std::string_view::npos;

    // The value is written: go on with the next member or element, closing
    // every container it completes.
    for (;;) {
      if (frames_.empty()) return;
      Frame& top = frames_.back();
      if (top.isObject) {
        if (++top.next < top.end) {
          out_.push_back(',');
          startMember(members_[top.next]);
          break;
        }
        out_.push_back('}');
        after = top.after;
        members_.resize(top.first);
        decodedKeys_.resize(top.decodedMark);
        frames_.pop_back();
        continue;
      }
      const std::size_t next = skipSpace(s_, after);
      if (s_[next] == ',') {
        out_.push_back(',');
        pos = skipSpace(s_, next + 1);
        break;
      }
      out_.push_back(']');
      after = next + 1;
      frames_.pop_back();
    }
  }
}

CheckedWriter::Frame CheckedWriter::openObject(std::size_t pos) {
  Frame frame{true, members_.size(), members_.size(), members_.size(), decodedKeys_.size(), 0};
  listed_.clear();
  frame.after = listCheckedMembers(document_, pos, listed_, decodedKeys_);
  for (std::size_t order = 0; order < listed_.size(); ++order) members_.push_back(Member{listed_[order], order});
  frame.end = members_.size();
  sortMembers(frame);
  return frame;
}

void CheckedWriter::sortMembers(Frame& frame) {
  const auto begin = members_.begin() + static_cast<std::ptrdiff_t>(frame.first);
  const auto end = members_.begin() + static_cast<std::ptrdiff_t>(frame.end);
  // Servers often send names in order already; then there is nothing to do.
  const bool ordered = std::adjacent_find(begin, end, [](const Member& a, const Member& b) {
                         return !keyLess(a.name, b.name);
                       }) == end;
  if (ordered) return;
  std::sort(begin, end, [](const Member& a, const Member& b) {
    if (keyLess(a.name, b.name)) return true;
    return a.name == b.name && a.order < b.order;
  });
  // Of several members with one name only the last is written.
  auto kept = begin;
  for (auto it = begin; it != end; ++it) {
    if (it + 1 != end && (it + 1)->name == it->name) continue;
    *kept++ = *it;
  }
  frame.end = frame.first + static_cast<std::size_t>(kept - begin);
}

void CheckedWriter::writeMemberName(const Member& m) {
  if (m.plainName && !style_.escapeHTML) {
    out_.push_back('"');
    out_ += m.name;
    out_ += "\":";
    return;
  }
  AppendJsonString(out_, m.name, style_);
  out_.push_back(':');
}

void CheckedWriter::writeScalar(std::size_t pos, std::size_t end, bool plainString) {
  const char c = s_[pos];
  if (c == '"') {
    const std::string_view content = s_.substr(pos + 1, end - pos - 2);
    if (plainString && !style_.escapeHTML) {
      // Printable ASCII (checked text holds no raw control characters) with
      // neither quote nor backslash: written as it stands.
      out_.append(s_.data() + pos, end - pos);
    } else if (content.find('\\') == std::string_view::npos) {
      AppendRepairedJsonString(out_, content, style_);
    } else {
      json_scan::Reader reader(s_, pos);
      (void)reader.readString(decoded_);  // checked text: cannot fail
      AppendJsonString(out_, decoded_, style_);
    }
    return;
  }
  const std::string_view text = s_.substr(pos, end - pos);
  // Literals, and integers, are written as they are.
  if (c == 't' || c == 'f' || c == 'n' || isInteger(text)) {
    out_ += text;
    return;
  }
  JsonValue value;
  json_scan::Reader reader(s_, pos);
  (void)reader.readNumber(value);  // checked text: cannot fail
  AppendJsonNumber(out_, value.asNumber());
}

}  // namespace

std::size_t listCheckedMembers(const CheckedDocument& document, std::size_t offset,
                               std::vector<CheckedMember>& members, std::deque<std::string>& decodedNames) {
  const std::string_view s = *document.text;
  std::size_t pos = skipSpace(s, offset + 1);
  while (s[pos] != '}') {
    const json_scan::CheckedString name = json_scan::scanCheckedString(s, pos);
    CheckedMember m{s.substr(pos + 1, name.end - pos - 2), name.plainAscii, false, 0, 0};
    if (!name.plainAscii && !readsAsItself(m.name)) {
      json_scan::Reader reader(s, pos);
      (void)reader.readString(decodedNames.emplace_back());  // checked text: cannot fail
      m.name = decodedNames.back();
    }
    pos = skipSpace(s, skipSpace(s, name.end) + 1);  // past the colon
    m.valueStart = pos;
    if (s[pos] == '"') {
      const json_scan::CheckedString string = json_scan::scanCheckedString(s, pos);
      m.valueEnd = string.end;
      m.plainString = string.plainAscii;
    } else {
      m.valueEnd = json_scan::skipCheckedValue(document, pos);
    }
    members.push_back(m);
    pos = skipSpace(s, m.valueEnd);
    if (s[pos] == ',') pos = skipSpace(s, pos + 1);
  }
  return pos + 1;
}

std::size_t firstCheckedElement(std::string_view text, std::size_t offset) { return skipSpace(text, offset + 1); }

std::size_t nextCheckedElement(std::string_view text, std::size_t end) {
  const std::size_t pos = skipSpace(text, end);
  return text[pos] == ',' ? skipSpace(text, pos + 1) : pos;
}

std::size_t checkedValueEnd(const CheckedDocument& document, std::size_t pos) {
  return json_scan::skipCheckedValue(document, pos);
}

void readCheckedString(std::string_view text, std::size_t pos, std::string& out) {
  json_scan::Reader reader(text, pos);
  (void)reader.readString(out);  // checked text: cannot fail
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
    for (pos = firstCheckedElement(s, pos); s[pos] != ']'; pos = nextCheckedElement(s, pos)) {
      gathered.push_back(readCheckedMember(checked, pos));
    }
    JsonValue::Array items(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
    gathered.clear();
    if (gathered.capacity() > kKeptGatheringRoom) JsonValue::Array().swap(gathered);
    return JsonValue::MakeArray(std::move(items));
  }
  thread_local JsonValue::Members gathered;
  gathered.clear();
  pos = skipSpace(s, pos + 1);
  while (s[pos] != '}') {
    JsonMember& member = gathered.emplace_back();
    const json_scan::CheckedString name = json_scan::scanCheckedString(s, pos);
    if (name.plainAscii) {
      member.key.assign(s.data() + pos + 1, name.end - pos - 2);
    } else {
      json_scan::Reader reader(s, pos);
      (void)reader.readString(member.key);  // checked text: cannot fail
    }
    pos = skipSpace(s, skipSpace(s, name.end) + 1);  // past the colon
    member.value = readCheckedMember(checked, pos);
    pos = skipSpace(s, pos);
    if (s[pos] == ',') pos = skipSpace(s, pos + 1);
  }
  JsonValue object = JsonValue::MakeMap();
  object.members().assign(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
  gathered.clear();
  if (gathered.capacity() > kKeptGatheringRoom) JsonValue::Members().swap(gathered);
  return object;
}

void appendCheckedJson(std::string& out, const CheckedJson& checked, JsonStyle style) {
  CheckedWriter(out, checked, style).Write(checked.offset);
}

}  // namespace quellmarch
