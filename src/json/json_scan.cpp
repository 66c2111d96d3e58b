// The scanning core of the JSON reader (json_scan.h): the one pass that
// checks a first value whole without building anything (iterative, with an
// explicit stack, so no answer can exhaust the call stack), and the reading
// of strings, numbers and literals into values.
#include "json/json_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_scan.h"
#include "platform/utf8.h"

namespace quellmarch {
namespace json_scan {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 2^53: integers above it in magnitude are not all representable as doubles.
constexpr std::string_view kTwoPow53 = "9007199254740992";

bool integerBeyondDoublePrecision(std::string_view digits) {
  if (digits.size() != kTwoPow53.size()) return digits.size() > kTwoPow53.size();
  return digits > kTwoPow53;
}

// The decimal order of magnitude of a number, enough to tell an overflow
// (large positive) from an underflow, and a number far from either.
long long decimalOrder(std::string_view mantissa, std::string_view exponent) {
  long long order = 0;
  bool seenPoint = false, seenNonZero = false;
  long long integerDigits = 0, leadingFractionZeros = 0;
  for (char c : mantissa) {
    if (c == '-') continue;
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    if (!seenPoint) {
      if (seenNonZero || c != '0') {
        seenNonZero = true;
        ++integerDigits;
      }
    } else if (!seenNonZero) {
      if (c != '0') {
        seenNonZero = true;
      } else {
        ++leadingFractionZeros;
      }
    }
  }
  order = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
  long long e = 0;
  bool negative = false;
  for (char c : exponent) {
    if (c == '-') negative = true;
    if (!isDigit(c)) continue;
    if (e < 1'000'000'000) e = e * 10 + (c - '0');  // saturates: only the sign of the sum matters
  }
  return order + (negative ? -e : e);
}

// Below this decimal order no number reaches the largest double, so checking
// it needs no conversion.
constexpr long long kSafelyFiniteOrder = 300;

/// Moves `pos` past bytes that a string's plain run may hold: everything but
/// a quote, a backslash, a control character and, unless `nonAsciiPlain`, a
/// byte at or above 0x80.
template <bool nonAsciiPlain>
std::size_t skipPlainBytes(std::string_view s, std::size_t pos) {
  if constexpr (kWideScan) {
    while (pos + 16 <= s.size()) {
      const std::size_t stop = firstStringStop16<true, !nonAsciiPlain>(s.data() + pos);
      pos += stop;
      if (stop < 16) return pos;
    }
  }
  if constexpr (byte_scan::kUsable) {
    while (pos + 8 <= s.size()) {
      const std::uint64_t w = byte_scan::load(s.data() + pos);
      std::uint64_t marks = byte_scan::equalTo(w, '"') | byte_scan::equalTo(w, '\\') | byte_scan::below(w, 0x20);
      if constexpr (!nonAsciiPlain) marks |= byte_scan::nonAscii(w);
      if (marks != 0) return pos + byte_scan::firstMarked(marks);
      pos += 8;
    }
  }
  while (pos < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[pos]);
    if (b < 0x20 || b == '"' || b == '\\' || (!nonAsciiPlain && b >= 0x80)) break;
    ++pos;
  }
  return pos;
}

}  // namespace

Error Reader::fail(std::string_view what) const {
  if (pos_ >= s_.size()) return Error::make("unexpected end of JSON input");
  return Error::make(std::string(what) + " at offset " + std::to_string(pos_));
}

namespace {

/// The records a check makes of its containers (json_scan.h). A container is
/// given a place as it opens, so that places stand in the order containers
/// start, and it is forgotten again when it closes small. Places beyond the
/// room are taken from a second list, where only containers of
/// kAlwaysRecordedBytes stay; a container closing small holds the last place
/// of its list (everything inside it closed small too), so that list holds at
/// most the open containers besides those kept. The two lists are merged by
/// where their containers start when the check ends.
class ContainerRecords {
 public:
  /// Where a container's record is, or kNone.
  using Place = std::size_t;
  static constexpr Place kNone = static_cast<Place>(-1);

  ContainerRecords(std::vector<CheckedContainer>* kept, std::size_t textBytes) : kept_(kept) {
    if (kept_ == nullptr) return;
    room_ = textBytes / kTextBytesPerRecordedContainer;
    kept_->reserve(kept_->size() + room_);
    room_ += kept_->size();
  }

  Place open(std::size_t start) {
    if (kept_ == nullptr || start >= kLastRecordable) return kNone;
    if (kept_->size() < room_) {
      kept_->push_back(CheckedContainer{static_cast<std::uint32_t>(start), 0});
      return kept_->size() - 1;
    }
    if (!late_) late_.emplace();
    late_->push_back(CheckedContainer{static_cast<std::uint32_t>(start), 0});
    return kLate | (late_->size() - 1);
  }

  /// The container at `place` closed at `end`. It is kept when `large`, and
  /// must be when `always`, which implies `large`.
  void close(Place place, std::size_t end, bool large, bool always) {
    if (kept_ == nullptr) return;
    const bool late = place != kNone && (place & kLate) != 0;
    const bool keep = late ? always : large;
    if (keep && place != kNone && end <= kLastRecordable) {
      (late ? (*late_)[place & ~kLate] : (*kept_)[place]).end = static_cast<std::uint32_t>(end);
      return;
    }
    if (always) refused_ = true;
    if (place == kNone) return;
    if (late) {
      forget(*late_, place & ~kLate);
    } else {
      forget(*kept_, place);
    }
  }

  /// Merges the lists, without the records forgotten; gives whether every
  /// container of kAlwaysRecordedBytes is there.
  bool finish() {
    if (kept_ == nullptr || (!late_ && forgotten_ == 0)) return !refused_;
    const auto forgotten = [](const CheckedContainer& c) { return c.end == 0; };
    if (!late_) {
      kept_->erase(std::remove_if(kept_->begin(), kept_->end(), forgotten), kept_->end());
      kept_->shrink_to_fit();  // the memory the forgotten records took is given back
      return !refused_;
    }
    std::vector<CheckedContainer> merged;
    merged.reserve(kept_->size() + late_->size() - forgotten_);
    auto early = kept_->cbegin();
    auto late = late_->cbegin();
    while (early != kept_->cend() || late != late_->cend()) {
      const bool takeLate = early == kept_->cend() || (late != late_->cend() && late->start < early->start);
      const CheckedContainer& next = takeLate ? *late++ : *early++;
      if (!forgotten(next)) merged.push_back(next);
    }
    kept_->swap(merged);  // the room left unused and the forgotten records are given back
    late_.reset();
    return !refused_;
  }

 private:
  static constexpr std::size_t kLastRecordable = std::numeric_limits<std::uint32_t>::max();
  static constexpr Place kLate = Place{1} << (sizeof(Place) * 8 - 1);

  /// The last place is given back; a place before it holds a container with
  /// records inside, and is left out when the lists are merged.
  template <typename List>
  void forget(List& list, std::size_t place) {
    if (place + 1 == list.size()) {
      list.pop_back();
    } else {
      list[place].end = 0;
      ++forgotten_;
    }
  }

  std::vector<CheckedContainer>* kept_;
  std::size_t room_ = 0;
  /// Made when the room is used up; in pieces, so that growing it never
  /// holds two copies.
  std::optional<std::deque<CheckedContainer>> late_;
  std::size_t forgotten_ = 0;
  bool refused_ = false;  ///< a container of kAlwaysRecordedBytes was not recorded (text beyond 4 GiB)
};

}  // namespace

Error Reader::checkValue(std::vector<CheckedContainer>* containers, bool* allRecorded) {
  struct Open {
    bool isObject;
    bool element;  ///< it is an element of an array
    std::size_t start;
    ContainerRecords::Place record;
  };
  ContainerRecords records(containers, s_.size() - pos_);
  std::vector<Open> open;
  for (;;) {
    // A value starts here.
    skipSpace();
    if (pos_ >= s_.size()) return fail("expected a value");
    const char c = s_[pos_];
    if (c == '{' || c == '[') {
      if (open.size() >= kMaxNesting) return fail("JSON nested too deeply");
      const bool isObject = c == '{';
      const std::size_t start = pos_;
      ++pos_;
      skipSpace();
      if (!consume(isObject ? '}' : ']')) {
        const bool element = !open.empty() && !open.back().isObject;
        open.push_back(Open{isObject, element, start, records.open(start)});
        if (isObject) {
          if (Error e = checkMemberName(); e.failed()) return e;
        }
        continue;
      }
    } else if (c == '"') {
      if (Error e = checkString(); e.failed()) return e;
    } else if (c == '-' || isDigit(c)) {
      if (Error e = checkNumber(); e.failed()) return e;
    } else if (c == 't') {
      if (Error e = readLiteral("true"); e.failed()) return e;
    } else if (c == 'f') {
      if (Error e = readLiteral("false"); e.failed()) return e;
    } else if (c == 'n') {
      if (Error e = readLiteral("null"); e.failed()) return e;
    } else {
      return fail("unexpected character");
    }

    // A value is complete: close containers as long as their closing bracket
    // follows.
    for (;;) {
      if (open.empty()) break;
      const Open& top = open.back();
      skipSpace();
      if (consume(',')) {
        if (top.isObject) {
          if (Error e = checkMemberName(); e.failed()) return e;
        }
        break;  // the next member or element
      }
      if (!consume(top.isObject ? '}' : ']')) {
        return fail(top.isObject ? "expected ',' or '}'" : "expected ',' or ']'");
      }
      const std::size_t size = pos_ - top.start;
      records.close(top.record, pos_, size >= (top.element ? kRecordedElementBytes : kRecordedContainerBytes),
                    size >= kAlwaysRecordedBytes && (top.isObject || !top.element));
      open.pop_back();
    }
    if (open.empty()) break;
  }
  const bool everyLargeRecorded = records.finish();
  if (allRecorded != nullptr) *allRecorded = everyLargeRecorded;
  return {};
}

Error Reader::checkMemberName() {
  skipSpace();
  if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a member name");
  if (Error e = checkString(); e.failed()) return e;
  skipSpace();
  if (!consume(':')) return fail("expected ':' after a member name");
  return {};
}

Error Reader::checkString() {
  ++pos_;  // the opening quote
  for (;;) {
    // Any byte from 0x80 up is accepted: invalid sequences are repaired, not refused.
    pos_ = skipPlainBytes<true>(s_, pos_);
    if (pos_ >= s_.size()) return fail("unterminated string");
    const char b = s_[pos_];
    if (b == '"') {
      ++pos_;
      return {};
    }
    if (b != '\\') return fail("control character in string");
    if (Error e = readEscape(nullptr); e.failed()) return e;
  }
}

Error Reader::readString(std::string& out) {
  out.clear();
  return appendString(out);
}

Error Reader::appendString(std::string& out) {
  ++pos_;  // the opening quote
  for (;;) {
    // Copy the longest run of bytes that stand for themselves in one go.
    const std::size_t start = pos_;
    for (;;) {
      pos_ = skipPlainBytes<false>(s_, pos_);
      if (pos_ >= s_.size() || static_cast<unsigned char>(s_[pos_]) < 0x80) break;
      const std::size_t valid = utf8::validSequenceSize(s_, pos_);
      if (valid == 0) break;
      pos_ += valid;
    }
    out.append(s_.data() + start, pos_ - start);
    if (pos_ >= s_.size()) return fail("unterminated string");

    const unsigned char b = static_cast<unsigned char>(s_[pos_]);
    if (b == '"') {
      ++pos_;
      return {};
    }
    if (b == '\\') {
      if (Error e = readEscape(&out); e.failed()) return e;
    } else if (b >= 0x80) {
      // A byte that belongs to no valid UTF-8 sequence.
      out += kReplacement;
      ++pos_;
    } else {
      return fail("control character in string");
    }
  }
}

Error Reader::readEscape(std::string* out) {
  ++pos_;  // the backslash
  if (pos_ >= s_.size()) return fail("unterminated string");
  const char c = s_[pos_++];
  char simple = 0;
  switch (c) {
    case '"': simple = '"'; break;
    case '\\': simple = '\\'; break;
    case '/': simple = '/'; break;
    case 'b': simple = '\b'; break;
    case 'f': simple = '\f'; break;
    case 'n': simple = '\n'; break;
    case 'r': simple = '\r'; break;
    case 't': simple = '\t'; break;
    case 'u': break;
    default: --pos_; return fail("invalid escape in string");
  }
  if (c != 'u') {
    if (out != nullptr) out->push_back(simple);
    return {};
  }
  const auto hex4 = [&](std::size_t at) -> long {
    if (at + 4 > s_.size()) return -1;
    long v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const int h = hexValue(s_[i]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  };
  const long unit = hex4(pos_);
  if (unit < 0) return fail("invalid \\u escape in string");
  pos_ += 4;
  if (unit < 0xD800 || unit > 0xDFFF) {
    if (out != nullptr) utf8::append(*out, static_cast<char32_t>(unit));
    return {};
  }
  // A surrogate counts only as the first half of a pair; anything else is
  // replaced, and a following escape is read on its own.
  if (unit <= 0xDBFF && pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
    const long low = hex4(pos_ + 2);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      pos_ += 6;
      if (out != nullptr) {
        utf8::append(*out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
      }
      return {};
    }
  }
  if (out != nullptr) *out += kReplacement;
  return {};
}

Error Reader::scanNumber(NumberText& n) {
  n.start = pos_;
  consume('-');
  n.digitsStart = pos_;
  if (consume('0')) {
    // A leading zero stands alone.
  } else if (pos_ < s_.size() && isDigit(s_[pos_])) {
    while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
  } else {
    return fail("invalid number");
  }
  n.digitsEnd = pos_;
  if (consume('.')) {
    if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("invalid number");
    while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
  }
  n.exponentStart = pos_;
  if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
    ++pos_;
    if (!consume('+')) consume('-');
    if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("invalid number");
    while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
  }
  n.isInteger = n.digitsEnd == pos_;
  return {};
}

Error Reader::checkNumber() {
  NumberText n{};
  if (Error e = scanNumber(n); e.failed()) return e;
  // Only a fraction or exponent form beyond the largest double is refused;
  // anything of a smaller order cannot be, so it needs no conversion.
  if (n.isInteger) return {};
  if (decimalOrder(s_.substr(n.start, n.exponentStart - n.start), s_.substr(n.exponentStart, pos_ - n.exponentStart)) <
      kSafelyFiniteOrder) {
    return {};
  }
  JsonValue ignored;
  pos_ = n.start;
  return readNumber(ignored);
}

Error Reader::readNumber(JsonValue& out) {
  NumberText n{};
  if (Error e = scanNumber(n); e.failed()) return e;
  const std::string_view text = s_.substr(n.start, pos_ - n.start);

  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    const bool negative = text[0] == '-';
    const bool overflow = decimalOrder(s_.substr(n.start, n.exponentStart - n.start),
                                       s_.substr(n.exponentStart, pos_ - n.exponentStart)) > 0;
    if (overflow && !n.isInteger) return fail("number out of range");
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (ec != std::errc()) {
    return fail("invalid number");
  }

  if (n.isInteger && integerBeyondDoublePrecision(s_.substr(n.digitsStart, n.digitsEnd - n.digitsStart))) {
    out = JsonValue::exactNumber(std::string(text), value);
  } else if (n.isInteger) {
    out = JsonValue::integerNumber(value);
  } else {
    out = JsonValue::number(value);
  }
  return {};
}

Error Reader::readLiteral(std::string_view word) {
  if (s_.substr(pos_, word.size()) != word) return fail("invalid literal");
  pos_ += word.size();
  return {};
}

Error Reader::readScalar(JsonValue& out) {
  if (pos_ >= s_.size()) return fail("expected a value");
  const char c = s_[pos_];
  if (c == '"') {
    std::string text;
    if (Error e = readString(text); e.failed()) return e;
    out = JsonValue::string(std::move(text));
    return {};
  }
  if (c == '-' || isDigit(c)) return readNumber(out);
  if (c == 't' || c == 'f') {
    const bool truth = c == 't';
    if (Error e = readLiteral(truth ? "true" : "false"); e.failed()) return e;
    out = JsonValue::boolean(truth);
    return {};
  }
  if (c == 'n') {
    if (Error e = readLiteral("null"); e.failed()) return e;
    out = JsonValue();
    return {};
  }
  return fail("unexpected character");
}

}  // namespace json_scan

}  // namespace quellmarch
