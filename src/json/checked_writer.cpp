// Writing checked JSON text in the client's form without building values.
// The text was accepted whole by the reader, so nothing here can fail; each
// string and number is written in one pass over its text, giving the bytes
// the reader's decoding followed by the value writer would give.
//
// Objects are written member by member as sent, straight into the line, and
// then put in name order within the line: small objects stay in cache, so
// moving their members costs less than listing them first, which would scan
// each value twice. Only an object the reader recorded as large is listed
// first and written in order, so no large value is ever moved.
#include "json/checked_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "json/checked_json.h"
#include "json/checked_string_writer.h"
#include "json/checked_walk.h"
#include "json/json_scan.h"
#include "json/line_cursor.h"
#include "json/member_order.h"
#include "json/white_space.h"

namespace quellmarch {
namespace {

/// The bytes a number's text is made of, after its first.
constexpr auto kNumberByte = [] {
  std::array<bool, 256> number{};
  for (const unsigned char c : std::string_view("0123456789+-.eE")) number[c] = true;
  return number;
}();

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

/// The first eight bytes of `name`, zeros after its end, read as a big-endian
/// number: numbers in order are names in byte order, and equal numbers need a
/// look at the whole names.
std::uint64_t namePrefix(std::string_view name) {
  if (name.size() >= 8 && std::endian::native == std::endian::little) {
    std::uint64_t word;
    std::memcpy(&word, name.data(), 8);
    return __builtin_bswap64(word);
  }
  // Built in a register: bytes gathered through memory and read back as one
  // word would wait for each other.
  std::uint64_t prefix = 0;
  const std::size_t size = std::min<std::size_t>(name.size(), 8);
  for (std::size_t i = 0; i < size; ++i) {
    prefix |= std::uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * i);
  }
  return prefix;
}

/// Strict byte order of names whose prefixes are given.
bool nameBefore(std::uint64_t prefixA, std::string_view a, std::uint64_t prefixB, std::string_view b) {
  if (prefixA != prefixB) return prefixA < prefixB;
  return a < b;
}

/// Objects from this size on, when the reader recorded them, are listed and
/// written in name order; smaller ones are written as sent and then put in
/// order, through a scratch copy of at most this size.
constexpr std::size_t kListedObjectBytes = std::size_t{64} << 10;
/// Members up to this size are moved as one fixed block.
constexpr std::size_t kCopyBlockBytes = 32;
static_assert(kListedObjectBytes >= json_scan::kAlwaysRecordedBytes,
              "the reader records every object of the listed size (of text within 4 GiB), so an object "
              "without a record is written as sent");

/// Writes checked text without building values. Containers are walked with
/// an explicit stack of frames, so no depth the reader accepts can exhaust
/// the call stack.
class CheckedWriter {
 public:
  CheckedWriter(std::string& out, const CheckedDocument& document, JsonStyle style)
      : out_(out), document_(document), s_(*document.text), style_(style) {}

  /// Writes the value at `pos` of the document.
  void write(std::size_t pos);

 private:
  enum class FrameKind : std::uint8_t { kArray, kObjectAsSent, kListedObject };
  struct Frame {
    FrameKind kind = FrameKind::kArray;
    bool small = false;            ///< every object inside is below kListedObjectBytes
    bool ordered = true;           ///< object as sent: its names so far are in strictly ascending order
    std::size_t memberMark = 0;    ///< object: its first member on sent_ or listed_
    std::size_t decodedMark = 0;   ///< object: decodedNames_ before its names
    std::size_t orderMark = 0;     ///< listed object: its first member on order_
    std::size_t next = 0;          ///< listed object: the member being written, on order_
    std::size_t end = 0;           ///< listed object: one past its last member kept, on order_
    std::size_t after = 0;         ///< listed object: the position after its closing brace
    std::uint64_t shape = 0;       ///< object as sent: a hash of its names' prefixes so far
  };
  /// The order found for the members of an object as sent, kept for the next
  /// object with the same names: the rows of an answer mostly repeat them.
  /// Kept only when no two names share a prefix, so that equal prefixes in
  /// the order sent mean the same order.
  struct KnownOrder {
    std::vector<std::uint64_t> prefixes;  ///< of the names, in the order sent
    std::vector<std::uint32_t> order;     ///< the members written, counted from the first
  };
  static constexpr std::size_t kKnownOrderBits = 5;
  /// A member of an object written as sent: its name, and where the member
  /// (name to value) stands in the line.
  struct SentMember {
    std::string_view name;  ///< decoded: in the text, or in decodedNames_
    std::uint64_t prefix;   ///< of the name
    std::size_t lineStart;
    std::size_t lineEnd;
  };
  /// A member's name's first bytes as a number that orders like the name.
  struct SortKey {
    std::uint64_t prefix;
    std::uint32_t member;
  };

  std::size_t writeString(std::size_t pos, bool* asItStands = nullptr) {
    return writeCheckedString(out_, s_, pos, style_, asItStands);
  }
  std::size_t writeNumberOrLiteral(std::size_t pos);

  /// Whether the object at `pos` is listed first: the reader recorded it as large.
  bool listedFirst(std::size_t pos, bool insideSmall);
  /// Opens an object as sent, its first member's name at `first`; gives where its first value starts.
  std::size_t openObjectAsSent(std::size_t first);
  /// Writes the name of the member at `pos` of the object on top; gives where its value starts.
  std::size_t startSentMember(Frame& frame, std::size_t pos);
  /// Puts the members of the object on top in name order, the last of each name kept.
  void orderSentMembers(const Frame& frame);
  /// The members of the object on top, counted from its first, in the order written.
  const std::vector<std::uint32_t>& sentMemberOrder(const Frame& frame);
  /// Opens a large object, listed first; gives where its first value starts.
  std::size_t openListedObject(std::size_t pos);
  std::size_t startListedMember(const Frame& frame);

  LineCursor out_;
  const CheckedDocument& document_;
  std::string_view s_;
  JsonStyle style_;
  std::vector<Frame> frames_;
  std::vector<SentMember> sent_;       ///< of the open objects written as sent
  std::vector<CheckedMember> listed_;  ///< of the open listed objects, in the order sent
  std::vector<std::uint32_t> order_;   ///< of the open listed objects: the members written, in order
  std::array<KnownOrder, std::size_t{1} << kKnownOrderBits> knownOrders_;  ///< by shape
  std::vector<std::uint32_t> sentOrder_;
  std::vector<SortKey> keys_;
  std::deque<std::string> decodedNames_;  ///< a deque, so names stay where they are
  std::string scratch_;
  std::size_t recordCursor_ = 0;  ///< where to look for the next recorded container
};

void CheckedWriter::write(std::size_t pos) {  // `pos`: where the next value to write starts
  for (;;) {
    std::size_t after;  // where the value just written ends
    const char c = s_[pos];
    const bool insideSmall = !frames_.empty() && frames_.back().small;
    if (c == '"') {
      after = writeString(pos);
    } else if (c == '{' || c == '[') {
      const std::size_t first = skipJsonWhiteSpace(s_, pos + 1);
      if (s_[first] == '}' || s_[first] == ']') {
        out_.put(c);
        out_.put(s_[first]);
        after = first + 1;
      } else if (c == '[') {
        out_.put('[');
        frames_.push_back(Frame{.kind = FrameKind::kArray, .small = insideSmall});
        pos = first;
        continue;
      } else if (listedFirst(pos, insideSmall)) {
        pos = openListedObject(pos);
        continue;
      } else {
        pos = openObjectAsSent(first);
        continue;
      }
    } else {
      after = writeNumberOrLiteral(pos);
    }

    // The value is written: go on with the next member or element, closing
    // every container it completes.
    for (;;) {
      if (frames_.empty()) return;
      Frame& top = frames_.back();
      if (top.kind == FrameKind::kListedObject) {
        if (++top.next < top.end) {
          out_.put(',');
          pos = startListedMember(top);
          break;
        }
        out_.put('}');
        after = top.after;
        listed_.resize(top.memberMark);
        order_.resize(top.orderMark);
        decodedNames_.resize(top.decodedMark);
        frames_.pop_back();
        continue;
      }
      if (top.kind == FrameKind::kObjectAsSent) sent_.back().lineEnd = out_.offset();
      const std::size_t next = skipJsonWhiteSpace(s_, after);
      if (s_[next] == ',') {
        out_.put(',');
        pos = skipJsonWhiteSpace(s_, next + 1);
        if (top.kind == FrameKind::kObjectAsSent) pos = startSentMember(top, pos);
        break;
      }
      after = next + 1;
      if (top.kind == FrameKind::kArray) {
        out_.put(']');
      } else {
        if (!top.ordered) orderSentMembers(top);
        out_.put('}');
        sent_.resize(top.memberMark);
        decodedNames_.resize(top.decodedMark);
      }
      frames_.pop_back();
    }
  }
}

bool CheckedWriter::listedFirst(std::size_t pos, bool insideSmall) {
  if (insideSmall) return false;
  const std::vector<CheckedContainer>& containers = document_.containers;
  // Objects are mostly met in text order; the search starts where the last
  // one was found, unless that is past this one.
  if (recordCursor_ > containers.size() || (recordCursor_ > 0 && containers[recordCursor_ - 1].start >= pos)) {
    recordCursor_ = 0;
  }
  const std::size_t found = json_scan::findRecordedContainer(containers, pos, recordCursor_);
  if (found != std::string_view::npos) return containers[found].end - pos >= kListedObjectBytes;
  if (document_.allRecorded) return false;  // below the size the reader always records
  // Text beyond 4 GiB, where the reader records nothing: see whether this one is small.
  return json_scan::skipContainerWithin(s_, pos, kListedObjectBytes) == std::string_view::npos;
}

std::size_t CheckedWriter::openObjectAsSent(std::size_t first) {
  out_.put('{');
  // Every object not listed first is small, and so is all inside it.
  frames_.push_back(Frame{.kind = FrameKind::kObjectAsSent,
                          .small = true,
                          .memberMark = sent_.size(),
                          .decodedMark = decodedNames_.size()});
  return startSentMember(frames_.back(), first);
}

std::size_t CheckedWriter::startSentMember(Frame& frame, std::size_t pos) {
  const std::size_t lineStart = out_.offset();
  bool asItStands = false;
  const std::size_t nameEnd = writeString(pos, &asItStands);
  std::string_view name = s_.substr(pos + 1, nameEnd - pos - 2);
  if (!asItStands && !json_scan::readsAsItself(name)) {
    readCheckedString(s_, pos, decodedNames_.emplace_back());
    name = decodedNames_.back();
  }
  const std::uint64_t prefix = namePrefix(name);
  if (frame.ordered && sent_.size() > frame.memberMark) {
    frame.ordered = nameBefore(sent_.back().prefix, sent_.back().name, prefix, name);
  }
  frame.shape = (frame.shape ^ prefix) * 0x9E3779B97F4A7C15ULL;
  sent_.push_back(SentMember{name, prefix, lineStart, 0});
  out_.put(':');
  return checked_walk::memberValue(s_, nameEnd);
}

const std::vector<std::uint32_t>& CheckedWriter::sentMemberOrder(const Frame& frame) {
  const std::size_t first = frame.memberMark, count = sent_.size() - first;
  KnownOrder& known = knownOrders_[frame.shape >> (64 - kKnownOrderBits)];
  if (known.prefixes.size() == count) {
    std::size_t i = 0;
    while (i < count && known.prefixes[i] == sent_[first + i].prefix) ++i;
    if (i == count) return known.order;
  }
  keys_.clear();
  for (std::size_t i = first; i < sent_.size(); ++i) keys_.push_back(SortKey{sent_[i].prefix, static_cast<std::uint32_t>(i - first)});
  sentOrder_.clear();
  bool prefixesDiffer = true;
  orderMembersLastWins(
      keys_,
      [&](const SortKey& a, const SortKey& b) {
        return nameBefore(a.prefix, sent_[first + a.member].name, b.prefix, sent_[first + b.member].name);
      },
      [&](const SortKey& a, const SortKey& b) {
        if (a.prefix != b.prefix) return false;
        prefixesDiffer = false;
        return sent_[first + a.member].name == sent_[first + b.member].name;
      },
      [&](const SortKey& key) { sentOrder_.push_back(key.member); });
  if (!prefixesDiffer || sentOrder_.size() != count) return sentOrder_;
  known.prefixes.clear();
  for (std::size_t i = first; i < sent_.size(); ++i) known.prefixes.push_back(sent_[i].prefix);
  known.order = sentOrder_;
  return known.order;
}

void CheckedWriter::orderSentMembers(const Frame& frame) {
  const std::vector<std::uint32_t>& order = sentMemberOrder(frame);
  // The members, as sent, go to the scratch copy and come back in order.
  // Members are short, so each is moved with whole blocks, past its end
  // into room that the next one or the slack overwrites.
  const std::size_t start = sent_[frame.memberMark].lineStart;
  const std::size_t size = out_.offset() - start;
  if (scratch_.size() < size + kCopyBlockBytes) scratch_.resize(size + kCopyBlockBytes);
  std::memcpy(scratch_.data(), out_.at(start), size);
  out_.room(kCopyBlockBytes);  // slack for the last member's blocks
  char* const line = out_.at(0);
  std::size_t at = start;
  for (const std::uint32_t member : order) {
    const SentMember& m = sent_[frame.memberMark + member];
    if (at != start) line[at++] = ',';
    const char* from = scratch_.data() + (m.lineStart - start);
    const std::size_t length = m.lineEnd - m.lineStart;
    if (length <= kCopyBlockBytes) {
      std::memcpy(line + at, from, kCopyBlockBytes);
    } else {
      std::memcpy(line + at, from, length);
    }
    at += length;
  }
  out_.moveTo(at);
  if (scratch_.size() > kListedObjectBytes + kCopyBlockBytes) std::string().swap(scratch_);
}

std::size_t CheckedWriter::openListedObject(std::size_t pos) {
  Frame frame{.kind = FrameKind::kListedObject,
              .memberMark = listed_.size(),
              .decodedMark = decodedNames_.size(),
              .orderMark = order_.size(),
              .next = order_.size()};
  // Just found by listedFirst, the object's own record is where the search
  // for those of its values starts.
  frame.after = listCheckedMembers(document_, pos, listed_, decodedNames_, recordCursor_);
  keys_.clear();
  for (std::size_t i = frame.memberMark; i < listed_.size(); ++i) {
    keys_.push_back(SortKey{namePrefix(listed_[i].name), static_cast<std::uint32_t>(i)});
  }
  orderMembersLastWins(
      keys_,
      [this](const SortKey& a, const SortKey& b) {
        return nameBefore(a.prefix, listed_[a.member].name, b.prefix, listed_[b.member].name);
      },
      [this](const SortKey& a, const SortKey& b) {
        return a.prefix == b.prefix && listed_[a.member].name == listed_[b.member].name;
      },
      [this](const SortKey& key) { order_.push_back(key.member); });
  frame.end = order_.size();
  out_.put('{');
  frames_.push_back(frame);
  return startListedMember(frames_.back());
}

std::size_t CheckedWriter::startListedMember(const Frame& frame) {
  const CheckedMember& m = listed_[order_[frame.next]];
  if (m.plainName && !style_.escapeHtml) {
    out_.put('"');
    out_.append(m.name);
    out_.put('"');
  } else {
    std::string name;
    appendJsonString(name, m.name, style_);
    out_.append(name);
  }
  out_.put(':');
  return m.valueStart;
}

std::size_t CheckedWriter::writeNumberOrLiteral(std::size_t pos) {
  const char c = s_[pos];
  // Literals are written as they are, and most numbers as they were sent.
  if (c == 't' || c == 'n' || c == 'f') {
    const std::size_t size = c == 'f' ? 5 : 4;
    out_.append(s_.data() + pos, size);
    return pos + size;
  }
  std::size_t end = pos + 1;
  while (end < s_.size() && kNumberByte[static_cast<unsigned char>(s_[end])]) ++end;
  if (const std::size_t prefix = writtenNumberPrefix(s_.substr(pos, end - pos)); prefix != 0) {
    out_.append(s_.data() + pos, prefix);
    return end;
  }
  std::string number;
  appendJsonNumber(number, readCheckedScalar(s_, pos).asNumber());
  out_.append(number);
  return end;
}

}  // namespace

void appendCheckedJson(std::string& out, const CheckedJson& checked, JsonStyle style) {
  CheckedWriter(out, *checked.document, style).write(checked.offset);
}

}  // namespace quellmarch
