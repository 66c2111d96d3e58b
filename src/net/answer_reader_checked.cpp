// Opening and writing checked JSON text. The text was accepted whole by the
// reader, so the walks here never fail; each string, number and member name
// still goes through the reader's own decoding, or is copied only where that
// decoding would give back the same bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "net/answer_reader_scan.h"
#include "net/checked_json.h"
#include "platform/byte_scan.h"
#include "platform/utf8.h"

namespace quellmarch {
namespace json_scan {

std::size_t skipCheckedString(std::string_view s, std::size_t pos) {
  std::size_t from = pos + 1;
  for (;;) {
    const void* found = std::memchr(s.data() + from, '"', s.size() - from);
    const std::size_t quote = static_cast<const char*>(found) - s.data();
    // Escaped when an odd number of backslashes stands right before it.
    std::size_t backslashes = 0;
    while (s[quote - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    from = quote + 1;
  }
}

std::size_t skipCheckedValue(std::string_view s, std::size_t pos) {
  const char first = s[pos];
  if (first == '"') return skipCheckedString(s, pos);
  if (first != '{' && first != '[') {
    // A number or literal ends at the first byte that cannot belong to one.
    while (pos < s.size() && s[pos] != ',' && s[pos] != '}' && s[pos] != ']' && !isSpace(s[pos])) ++pos;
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

}  // namespace json_scan

namespace {

using json_scan::skipSpace;

/// The value at `pos` of the checked text; an object or array stays text.
JsonValue readCheckedMember(const CheckedJson& checked, std::size_t& pos) {
  const std::string_view s = *checked.text;
  if (s[pos] == '{' || s[pos] == '[') {
    const std::size_t end = json_scan::skipCheckedValue(s, pos);
    JsonValue value = JsonValue::Checked(CheckedJson{checked.text, pos, end - pos});
    pos = end;
    return value;
  }
  JsonValue value;
  json_scan::Reader reader(s, pos);
  (void)reader.readScalar(value);  // checked text: cannot fail
  pos = reader.pos();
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
/// start) on a shared stack; containers are walked with an explicit stack of
/// frames, so no depth the reader accepts can exhaust the call stack.
class CheckedWriter {
 public:
  CheckedWriter(std::string& out, std::string_view text, JsonStyle style) : out_(out), s_(text), style_(style) {}

  void Write();

 private:
  struct Member {
    std::size_t keyOffset;  ///< in the text, or in keyArena_ when the name needed decoding
    std::size_t keySize;
    bool keyDecoded;
    std::size_t order;  ///< position in the object, so the last duplicate can win
    std::size_t valueStart;
  };
  struct Frame {
    bool isObject;
    std::size_t first;      ///< object: its first member on the stack
    std::size_t next;       ///< object: the member being written
    std::size_t end;        ///< object: one past its last member kept
    std::size_t arenaMark;  ///< object: size of keyArena_ before its names
    std::size_t after;      ///< object: the position after its closing brace
  };

  std::string_view key(const Member& m) const {
    return m.keyDecoded ? std::string_view(keyArena_).substr(m.keyOffset, m.keySize) : s_.substr(m.keyOffset, m.keySize);
  }
  Frame openObject(std::size_t pos);
  void sortMembers(Frame& frame);
  void writeMemberName(const Member& m);
  std::size_t writeScalar(std::size_t pos);

  std::string& out_;
  std::string_view s_;
  JsonStyle style_;
  std::vector<Member> members_;
  std::vector<Frame> frames_;
  std::string keyArena_;
  std::string decoded_;
};

void CheckedWriter::Write() {
  std::size_t pos = skipSpace(s_, 0);  // where the next value to write starts
  for (;;) {
    std::size_t after;  // where the value just written ends
    const char c = s_[pos];
    if (c == '{') {
      Frame frame = openObject(pos);
      out_.push_back('{');
      if (frame.next < frame.end) {
        frames_.push_back(frame);
        writeMemberName(members_[frame.next]);
        pos = members_[frame.next].valueStart;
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
        continue;
      }
      out_.push_back(']');
      after = first + 1;
    } else {
      after = writeScalar(pos);
    }

    // The value is written: go on with the next member or element, closing
    // every container it completes.
    for (;;) {
      if (frames_.empty()) return;
      Frame& top = frames_.back();
      if (top.isObject) {
        if (++top.next < top.end) {
          out_.push_back(',');
          writeMemberName(members_[top.next]);
          pos = members_[top.next].valueStart;
          break;
        }
        out_.push_back('}');
        after = top.after;
        members_.resize(top.first);
        keyArena_.resize(top.arenaMark);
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
  Frame frame{true, members_.size(), members_.size(), members_.size(), keyArena_.size(), 0};
  pos = skipSpace(s_, pos + 1);
  for (std::size_t order = 0; s_[pos] != '}'; ++order) {
    const std::size_t keyEnd = json_scan::skipCheckedString(s_, pos);
    const std::string_view content = s_.substr(pos + 1, keyEnd - pos - 2);
    Member m{pos + 1, content.size(), false, order, 0};
    if (!readsAsItself(content)) {
      json_scan::Reader reader(s_, pos);
      (void)reader.readString(decoded_);  // checked text: cannot fail
      m = Member{keyArena_.size(), decoded_.size(), true, order, 0};
      keyArena_ += decoded_;
    }
    pos = skipSpace(s_, skipSpace(s_, keyEnd) + 1);  // past the colon
    m.valueStart = pos;
    members_.push_back(m);
    pos = skipSpace(s_, json_scan::skipCheckedValue(s_, pos));
    if (s_[pos] == ',') pos = skipSpace(s_, pos + 1);
  }
  frame.after = pos + 1;
  frame.end = members_.size();
  sortMembers(frame);
  return frame;
}

void CheckedWriter::sortMembers(Frame& frame) {
  const auto begin = members_.begin() + static_cast<std::ptrdiff_t>(frame.first);
  const auto end = members_.begin() + static_cast<std::ptrdiff_t>(frame.end);
  // Servers often send names in order already; then there is nothing to do.
  const bool ordered = std::adjacent_find(begin, end, [&](const Member& a, const Member& b) {
                         return !(key(a) < key(b));
                       }) == end;
  if (ordered) return;
  std::sort(begin, end, [&](const Member& a, const Member& b) {
    const int c = key(a).compare(key(b));
    return c < 0 || (c == 0 && a.order < b.order);
  });
  // Of several members with one name only the last is written.
  auto kept = begin;
  for (auto it = begin; it != end; ++it) {
    if (it + 1 != end && key(*(it + 1)) == key(*it)) continue;
    *kept++ = *it;
  }
  frame.end = frame.first + static_cast<std::size_t>(kept - begin);
}

void CheckedWriter::writeMemberName(const Member& m) {
  AppendJsonString(out_, key(m), style_);
  out_.push_back(':');
}

std::size_t CheckedWriter::writeScalar(std::size_t pos) {
  const char c = s_[pos];
  if (c == '"') {
    const std::size_t end = json_scan::skipCheckedString(s_, pos);
    const std::string_view content = s_.substr(pos + 1, end - pos - 2);
    if (content.find('\\') == std::string_view::npos) {
      AppendRepairedJsonString(out_, content, style_);
    } else {
      json_scan::Reader reader(s_, pos);
      (void)reader.readString(decoded_);  // checked text: cannot fail
      AppendJsonString(out_, decoded_, style_);
    }
    return end;
  }
  if (c == 't' || c == 'n') {
    out_.append(s_.data() + pos, 4);
    return pos + 4;
  }
  if (c == 'f') {
    out_.append(s_.data() + pos, 5);
    return pos + 5;
  }
  const std::size_t end = json_scan::skipCheckedValue(s_, pos);
  const std::string_view number = s_.substr(pos, end - pos);
  if (isInteger(number)) {
    out_ += number;
  } else {
    JsonValue value;
    json_scan::Reader reader(s_, pos);
    (void)reader.readNumber(value);  // checked text: cannot fail
    AppendJsonNumber(out_, value.asNumber());
  }
  return end;
}

}  // namespace

JsonValue readCheckedLevel(const CheckedJson& checked) {
  const std::string_view s = *checked.text;
  std::size_t pos = checked.offset;
  if (s[pos] == '[') {
    JsonValue::Array items;
    pos = skipSpace(s, pos + 1);
    while (s[pos] != ']') {
      items.push_back(readCheckedMember(checked, pos));
      pos = skipSpace(s, pos);
      if (s[pos] == ',') pos = skipSpace(s, pos + 1);
    }
    return JsonValue::MakeArray(std::move(items));
  }
  JsonValue object = JsonValue::MakeMap();
  pos = skipSpace(s, pos + 1);
  std::string key;
  while (s[pos] != '}') {
    json_scan::Reader reader(s, pos);
    (void)reader.readString(key);  // checked text: cannot fail
    pos = skipSpace(s, skipSpace(s, reader.pos()) + 1);  // past the colon
    JsonValue value = readCheckedMember(checked, pos);
    object.Append(key, std::move(value));
    pos = skipSpace(s, pos);
    if (s[pos] == ',') pos = skipSpace(s, pos + 1);
  }
  return object;
}

void appendCheckedJson(std::string& out, std::string_view text, JsonStyle style) {
  CheckedWriter(out, text, style).Write();
}

}  // namespace quellmarch
