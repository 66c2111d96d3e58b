// Opening and writing checked JSON text. The text was accepted whole by the
// reader, so the walks here never fail; each string, number and member name
// still goes through the reader's own decoding, or is copied only where that
// decoding would give back the same bytes.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "json/json_scan.h"
#include "json/checked_json.h"
#include "json/member_order.h"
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

std::size_t skipCheckedString(std::string_view s, std::size_t pos) {
  ++pos;  // the opening quote
  for (;;) {
    pos = skipToStringStop<false>(s, pos);
    const char c = s[pos];
    if (c == '"') return pos + 1;
    pos += c == '\\' ? 2 : 1;  // the escape's first character can be neither a quote nor the end
  }
}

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

/// The size of the UTF-8 sequence at `pos` when it is valid and written as
/// it stands (U+2028 and U+2029 are escaped), else 0.
std::size_t sequenceWrittenAsItStands(std::string_view s, std::size_t pos) {
  const auto at = [&](std::size_t i) -> unsigned { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
  const auto continuation = [](unsigned b) { return (b & 0xC0) == 0x80; };
  const unsigned b0 = at(pos), b1 = at(pos + 1);
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(b1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // No overlong forms, no surrogates.
    const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
    const unsigned b2 = at(pos + 2);
    if (b1 < low || b1 > high || !continuation(b2)) return 0;
    if (b0 == 0xE2 && b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9)) return 0;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // No overlong forms, nothing beyond U+10FFFF.
    const unsigned low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 < low || b1 > high || !continuation(at(pos + 2)) || !continuation(at(pos + 3))) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

WrittenString scanWrittenString(std::string_view s, std::size_t pos) {
  bool asItStands = true;
  ++pos;  // the opening quote
  for (;;) {
    pos = asItStands ? skipToStringStop<true>(s, pos) : skipToStringStop<false>(s, pos);
    const char c = s[pos];
    if (c == '"') return WrittenString{pos + 1, asItStands};
    if (c == '\\') {
      asItStands = false;
      pos += 2;  // the escape's first character can be neither a quote nor the end
    } else if (static_cast<unsigned char>(c) < 0x80 || !asItStands) {
      ++pos;
    } else if (const std::size_t size = sequenceWrittenAsItStands(s, pos); size != 0) {
      pos += size;
    } else {
      asItStands = false;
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
    // A number or literal ends at the first byte that cannot belong to one.
    while (pos < s.size() && !kEndsScalar[static_cast<unsigned char>(s[pos])]) ++pos;
    return pos;
  }
  std::size_t depth = 0;
  for (;;) {
#if defined(__SSE2__)
    // Brackets and braces differ from each other's kind only in bit 0x20.
    while (pos + 16 <= s.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + pos));
      const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
      const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                        _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                                     _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
      if (mask != 0) {
        pos += static_cast<std::size_t>(std::countr_zero(mask));
        break;
      }
      pos += 16;
    }
#endif
    if constexpr (byte_scan::kUsable) {
      // Brackets and braces differ from each other's kind only in bit 0x20.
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
    if (const std::size_t end = stepInContainer(s, pos, depth); end != std::string_view::npos) return end;
  }
}

namespace {

/// The end of the object or array at `pos` when it closes within `limit`
/// bytes, else npos.
std::size_t skipSmallContainer(std::string_view s, std::size_t pos, std::size_t limit) {
  const std::size_t stop = std::min(s.size(), pos + limit);
  std::size_t depth = 0;
  while (pos < stop) {
    if (const std::size_t end = stepInContainer(s, pos, depth); end != std::string_view::npos) return end;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t skipCheckedValue(const CheckedDocument& document, std::size_t pos) {
  const std::string_view s = *document.text;
  if (s[pos] != '{' && s[pos] != '[') return skipCheckedValue(s, pos);
  // Containers below the recorded size are never recorded.
  if (const std::size_t end = skipSmallContainer(s, pos, kRecordedContainerBytes); end != std::string_view::npos) {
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

}  // namespace json_scan

namespace {

using json_scan::skipSpace;

/// The value at `pos` of the checked text, kept as text.
JsonValue readCheckedMember(const CheckedJson& checked, std::size_t& pos) {
  const std::size_t end = json_scan::skipCheckedValue(*checked.document, pos);
  JsonValue value = JsonValue::checked(CheckedJson{checked.document, pos, end - pos});
  pos = end;
  return value;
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

/// Appends to a string the bytes of the checked text that are written as
/// they stand, and the bytes made anew. Bytes taken from the text gather in
/// one pending run that grows while the next bytes follow on in the text, so
/// a member or a row of members in the order sent is a single copy. Runs are
/// short (a name, a number, a short string), so they are copied with a few
/// fixed moves into a small buffer that goes to the string in large pieces,
/// rather than with one call of the string's append each.
class RunAppender {
 public:
  /// `size`: about how much will be appended, which the buffer need not exceed.
  RunAppender(std::string& out, std::string_view text, std::size_t size)
      : out_(out),
        s_(text),
        capacity_(std::clamp(size, kShortRun * 2, kMostBufferBytes)),
        buffer_(new char[capacity_]) {}

  /// Takes `text[from, to)` as it stands.
  void copy(std::size_t from, std::size_t to) {
    if (from != end_) {
      emitRun();
      start_ = from;
    }
    end_ = to;
  }
  /// Appends byte `c`; taken from the text when it comes next there.
  void put(char c) {
    if (end_ < s_.size() && s_[end_] == c && end_ != start_) {
      ++end_;
      return;
    }
    emitRun();
    if (used_ == capacity_) spill();
    buffer_[used_++] = c;
  }
  /// The string itself, for bytes made anew: what is pending goes first.
  std::string& direct() {
    flush();
    return out_;
  }
  /// Everything so far to the string.
  void flush() {
    emitRun();
    spill();
  }

 private:
  static constexpr std::size_t kMostBufferBytes = std::size_t{32} << 10;
  static constexpr std::size_t kShortRun = 32;

  void emitRun() {
    const std::size_t size = end_ - start_;
    if (size == 0) return;
    const char* from = s_.data() + start_;
    start_ = end_;
    if (size <= kShortRun && used_ + kShortRun <= capacity_ && end_ - size + kShortRun <= s_.size()) {
      // A fixed-size copy, past the run's end: what lies beyond is overwritten next.
      std::memcpy(buffer_.get() + used_, from, kShortRun);
    } else {
      if (used_ + size > capacity_) spill();
      if (size >= capacity_) {
        out_.append(from, size);
        return;
      }
      std::memcpy(buffer_.get() + used_, from, size);
    }
    used_ += size;
  }
  void spill() {
    out_.append(buffer_.get(), used_);
    used_ = 0;
  }

  std::string& out_;
  std::string_view s_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

/// The length of the prefix of `number` (checked text, no exponent or an
/// exponent) that is its written form, or 0 when it is written otherwise.
/// Integers are written as they are: up to 2^53 a double holds them exactly
/// and is written back with the same digits, and beyond that the reader
/// keeps their digits. A decimal of at most 15 significant digits in plain
/// form is the shortest text of the double it reads as (a double tells such
/// decimals apart), so it is written as sent less the fraction's trailing
/// zeros, and its point when nothing is left after it, as long as its double
/// is written in plain form (from 1e-6 on).
std::size_t writtenNumberPrefix(std::string_view number) {
  constexpr std::size_t kExactDigits = 15;
  constexpr std::size_t kPlainLeadingZeros = 5;  // 0.000001 is 1e-6
  const std::size_t sign = number[0] == '-' ? 1 : 0;
  std::size_t i = sign;
  while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
  if (i == number.size()) return number.size();  // an integer
  if (number[i] != '.') return 0;                // an exponent
  const std::size_t point = i;
  std::size_t lastNonZero = point;  // the last digit kept: none after the point yet
  for (++i; i < number.size(); ++i) {
    const char c = number[i];
    if (c < '0' || c > '9') return 0;  // an exponent
    if (c != '0') lastNonZero = i;
  }
  const std::string_view integer = number.substr(sign, point - sign);
  std::size_t significant;
  if (integer != "0") {
    significant = integer.size() + (lastNonZero > point ? lastNonZero - point : 0);
  } else if (lastNonZero == point) {
    return point;  // zero: "0" or "-0"
  } else {
    const std::size_t leadingZeros = number.find_first_not_of('0', point + 1) - point - 1;
    if (leadingZeros > kPlainLeadingZeros) return 0;
    significant = lastNonZero - point - leadingZeros;
  }
  if (significant > kExactDigits) return 0;
  return lastNonZero > point ? lastNonZero + 1 : point;
}

/// Byte order of names; most differ in their first byte.
bool keyLess(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

/// Writes checked text without building values. Objects need their members
/// sorted, so each open object lists its members (names and where their values
/// are) on a shared stack; containers are walked with an explicit stack of
/// frames, so no depth the reader accepts can exhaust the call stack. The
/// containers the reader recorded are stepped over without a scan.
class CheckedWriter {
 public:
  CheckedWriter(std::string& out, const CheckedJson& checked, JsonStyle style)
      : out_(out, *checked.document->text, checked.size),
        s_(*checked.document->text),
        containers_(checked.document->containers),
        style_(style) {}

  /// Writes the value at `pos` of the document.
  void write(std::size_t pos);

 private:
  struct Member {
    std::string_view name;  ///< in the text, or in decodedKeys_
    std::size_t valueStart;
    std::size_t valueEnd;
    std::size_t cursor;  ///< where to look for the recorded containers inside the value
    std::uint32_t order;  ///< position in the object, so the last duplicate can win
    bool plainName;       ///< `name` is in the text, written as it stands
    bool plainString;     ///< the value is a string written as it stands
  };
  struct Frame {
    bool isObject;
    std::size_t first;        ///< object: its first member on written_
    std::size_t next;         ///< object: the member being written, on written_
    std::size_t end;          ///< object: one past its last member kept, on written_
    std::size_t memberMark;   ///< object: its first member on members_
    std::size_t decodedMark;  ///< object: decodedKeys_ before its names
    std::size_t after;        ///< object: the position after its closing brace
    std::size_t cursor;       ///< array: where to look for its elements' recorded containers
  };

  Frame openObject(std::size_t pos, std::size_t cursor);
  /// Puts the members of `frame` on written_ in the order they are written.
  void orderMembers(Frame& frame);
  void writeMemberName(const Member& m);
  /// Writes the string, number or literal from `pos` to `end`.
  void writeScalar(std::size_t pos, std::size_t end, bool plainString);

  RunAppender out_;
  std::string_view s_;
  const std::vector<CheckedContainer>& containers_;
  JsonStyle style_;
  std::vector<Member> members_;  ///< of the open objects, in the order sent
  std::vector<std::uint32_t> written_;  ///< of the open objects: the members written, in order
  /// A member's name's first bytes as a number that orders like the name.
  struct SortKey {
    std::uint64_t prefix;
    std::uint32_t member;
  };
  std::vector<SortKey> keys_;
  std::vector<Frame> frames_;
  std::deque<std::string> decodedKeys_;  ///< a deque, so names stay where they are
  std::string decoded_;
};

void CheckedWriter::write(std::size_t pos) {  // `pos`: where the next value to write starts
  std::size_t cursor = 0;                    // where to look for the containers inside it
  if (s_[pos] == '{' || s_[pos] == '[') {
    const std::size_t found = json_scan::findRecordedContainer(containers_, pos, cursor);
    (void)found;  // the cursor is all that counts: past the value's own record, if any
  }
  // When the value at `pos` is a member's, its end and kind are known already.
  std::size_t knownEnd = std::string_view::npos;
  bool knownPlain = false;
  const auto startMember = [&](const Member& m) {
    writeMemberName(m);
    pos = m.valueStart;
    knownEnd = m.valueEnd;
    knownPlain = m.plainString;
    cursor = m.cursor;
  };
  for (;;) {
    std::size_t after;  // where the value just written ends
    const char c = s_[pos];
    if (c == '{') {
      Frame frame = openObject(pos, cursor);
      out_.copy(pos, pos + 1);
      if (frame.next < frame.end) {
        frames_.push_back(frame);
        startMember(members_[written_[frame.next]]);
        continue;
      }
      out_.put('}');
      after = frame.after;
    } else if (c == '[') {
      out_.copy(pos, pos + 1);
      const std::size_t first = skipSpace(s_, pos + 1);
      if (s_[first] != ']') {
        frames_.push_back(Frame{false, 0, 0, 0, 0, 0, 0, cursor});
        pos = first;
        knownEnd = std::string_view::npos;
        if (s_[pos] == '{' || s_[pos] == '[') {
          (void)json_scan::findRecordedContainer(containers_, pos, frames_.back().cursor);
          cursor = frames_.back().cursor;
        }
        continue;
      }
      out_.copy(first, first + 1);
      after = first + 1;
    } else {
      bool plainString = false;
      if (knownEnd != std::string_view::npos) {
        after = knownEnd;
        plainString = knownPlain;
      } else if (c == '"') {
        const json_scan::WrittenString string = json_scan::scanWrittenString(s_, pos);
        after = string.end;
        plainString = string.asItStands;
      } else {
        after = json_scan::skipCheckedValue(s_, pos);
      }
      writeScalar(pos, after, plainString);
    }
    knownEnd = std::string_view::npos;

    // The value is written: go on with the next member or element, closing
    // every container it completes.
    for (;;) {
      if (frames_.empty()) {
        out_.flush();
        return;
      }
      Frame& top = frames_.back();
      if (top.isObject) {
        if (++top.next < top.end) {
          out_.put(',');
          startMember(members_[written_[top.next]]);
          break;
        }
        out_.copy(top.after - 1, top.after);
        after = top.after;
        members_.resize(top.memberMark);
        written_.resize(top.first);
        decodedKeys_.resize(top.decodedMark);
        frames_.pop_back();
        continue;
      }
      const std::size_t next = skipSpace(s_, after);
      if (s_[next] == ',') {
        out_.copy(next, next + 1);
        pos = skipSpace(s_, next + 1);
        if (s_[pos] == '{' || s_[pos] == '[') (void)json_scan::findRecordedContainer(containers_, pos, top.cursor);
        cursor = top.cursor;
        break;
      }
      out_.copy(next, next + 1);
      after = next + 1;
      frames_.pop_back();
    }
  }
}

CheckedWriter::Frame CheckedWriter::openObject(std::size_t pos, std::size_t cursor) {
  Frame frame{true, written_.size(), written_.size(), written_.size(), members_.size(), decodedKeys_.size(), 0, 0};
  std::uint32_t order = 0;
  pos = skipSpace(s_, pos + 1);
  while (s_[pos] != '}') {
    Member& m = members_.emplace_back();
    const json_scan::WrittenString name = json_scan::scanWrittenString(s_, pos);
    m.name = s_.substr(pos + 1, name.end - pos - 2);
    m.plainName = name.asItStands;
    if (!name.asItStands && !readsAsItself(m.name)) {
      json_scan::Reader reader(s_, pos);
      (void)reader.readString(decodedKeys_.emplace_back());  // checked text: cannot fail
      m.name = decodedKeys_.back();
    }
    pos = name.end;
    if (s_[pos] != ':') pos = skipSpace(s_, pos);
    pos = skipSpace(s_, pos + 1);  // past the colon
    m.valueStart = pos;
    m.order = order++;
    m.plainString = false;
    m.cursor = cursor;
    const char c = s_[pos];
    if (c == '"') {
      const json_scan::WrittenString string = json_scan::scanWrittenString(s_, pos);
      m.valueEnd = string.end;
      m.plainString = string.asItStands;
    } else if (c == '{' || c == '[') {
      const std::size_t found = json_scan::findRecordedContainer(containers_, pos, cursor);
      m.cursor = cursor;
      m.valueEnd = found != std::string_view::npos ? containers_[found].end : json_scan::skipCheckedValue(s_, pos);
    } else {
      m.valueEnd = json_scan::skipCheckedValue(s_, pos);
    }
    pos = m.valueEnd;
    if (s_[pos] != ',' && s_[pos] != '}') pos = skipSpace(s_, pos);
    if (s_[pos] == ',') pos = skipSpace(s_, pos + 1);
  }
  frame.after = pos + 1;
  orderMembers(frame);
  return frame;
}

namespace {

/// The first eight bytes of `name`, zeros after its end, read as a big-endian
/// number: numbers in order are names in byte order, and equal numbers need a
/// look at the whole names.
std::uint64_t namePrefix(std::string_view name) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), 8));
  std::uint64_t prefix = 0;
  for (const unsigned char b : bytes) prefix = prefix << 8 | b;
  return prefix;
}

}  // namespace

void CheckedWriter::orderMembers(Frame& frame) {
  keys_.clear();
  for (std::size_t i = frame.memberMark; i < members_.size(); ++i) {
    keys_.push_back(SortKey{namePrefix(members_[i].name), static_cast<std::uint32_t>(i)});
  }
  // The prefix decides most comparisons without a look at the names.
  orderMembersLastWins(
      keys_,
      [this](const SortKey& a, const SortKey& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return keyLess(members_[a.member].name, members_[b.member].name);
      },
      [this](const SortKey& a, const SortKey& b) {
        return a.prefix == b.prefix && members_[a.member].name == members_[b.member].name;
      },
      [this](const SortKey& key) { written_.push_back(key.member); });
  frame.end = written_.size();
}

void CheckedWriter::writeMemberName(const Member& m) {
  if (m.plainName && !style_.escapeHTML) {
    const std::size_t quote = static_cast<std::size_t>(m.name.data() - s_.data()) - 1;
    out_.copy(quote, quote + m.name.size() + 2);
    out_.put(':');
    return;
  }
  std::string& out = out_.direct();
  appendJsonString(out, m.name, style_);
  out.push_back(':');
}

void CheckedWriter::writeScalar(std::size_t pos, std::size_t end, bool plainString) {
  const char c = s_[pos];
  if (c == '"') {
    if (plainString && !style_.escapeHTML) {
      // Checked text holds no raw control characters, and the string has no
      // escapes and nothing to repair or escape: written as it stands.
      out_.copy(pos, end);
      return;
    }
    const std::string_view content = s_.substr(pos + 1, end - pos - 2);
    if (content.find('\\') == std::string_view::npos) {
      appendRepairedJsonString(out_.direct(), content, style_);
    } else {
      json_scan::Reader reader(s_, pos);
      (void)reader.readString(decoded_);  // checked text: cannot fail
      appendJsonString(out_.direct(), decoded_, style_);
    }
    return;
  }
  // Literals are written as they are, and most numbers as they were sent.
  if (c == 't' || c == 'f' || c == 'n') {
    out_.copy(pos, end);
    return;
  }
  if (const std::size_t prefix = writtenNumberPrefix(s_.substr(pos, end - pos)); prefix != 0) {
    out_.copy(pos, pos + prefix);
    return;
  }
  JsonValue value;
  json_scan::Reader reader(s_, pos);
  (void)reader.readNumber(value);  // checked text: cannot fail
  appendJsonNumber(out_.direct(), value.asNumber());
}

}  // namespace

namespace {

/// Walks the members of the checked object whose "{" is at `offset`: for each,
/// `visit(nameAt, name, valueAt)` is given where its name and value start and
/// gives back where the value ends. Returns the position after the "}".
template <typename Visit>
std::size_t forEachCheckedMember(std::string_view s, std::size_t offset, Visit visit) {
  std::size_t pos = skipSpace(s, offset + 1);
  while (s[pos] != '}') {
    const json_scan::CheckedString name = json_scan::scanCheckedString(s, pos);
    const std::size_t valueAt = skipSpace(s, skipSpace(s, name.end) + 1);  // past the colon
    pos = skipSpace(s, visit(pos, name, valueAt));
    if (s[pos] == ',') pos = skipSpace(s, pos + 1);
  }
  return pos + 1;
}

}  // namespace

std::size_t listCheckedMembers(const CheckedDocument& document, std::size_t offset,
                               std::vector<CheckedMember>& members, std::deque<std::string>& decodedNames) {
  const std::string_view s = *document.text;
  return forEachCheckedMember(s, offset, [&](std::size_t nameAt, const json_scan::CheckedString& name,
                                             std::size_t valueAt) {
    CheckedMember m{s.substr(nameAt + 1, name.end - nameAt - 2), name.plainAscii, false, valueAt, 0};
    if (!name.plainAscii && !readsAsItself(m.name)) {
      json_scan::Reader reader(s, nameAt);
      (void)reader.readString(decodedNames.emplace_back());  // checked text: cannot fail
      m.name = decodedNames.back();
    }
    if (s[valueAt] == '"') {
      const json_scan::CheckedString string = json_scan::scanCheckedString(s, valueAt);
      m.valueEnd = string.end;
      m.plainString = string.plainAscii;
    } else {
      m.valueEnd = json_scan::skipCheckedValue(document, valueAt);
    }
    members.push_back(m);
    return m.valueEnd;
  });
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
    for (pos = firstCheckedElement(s, pos); s[pos] != ']'; pos = nextCheckedElement(s, pos)) {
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
      json_scan::Reader reader(s, nameAt);
      (void)reader.readString(member.key);  // checked text: cannot fail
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

void appendCheckedJson(std::string& out, const CheckedJson& checked, JsonStyle style) {
  CheckedWriter(out, checked, style).write(checked.offset);
}

}  // namespace quellmarch
