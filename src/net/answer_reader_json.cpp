// The JSON reader behind the answer decoder. It is our own because the rules
// the client reads answers by are not those of any JSON library: only the
// first value counts, broken text inside strings is repaired rather than
// refused, and integers the double type cannot hold keep their digits.
//
// It is iterative (an explicit stack of open containers), so no answer can
// exhaust the call stack, and it copies runs of plain bytes at once, so an
// answer of tens of megabytes costs little more than its own size.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "net/answer_reader.h"
#include "platform/utf8.h"

namespace quellmarch {
namespace {

// The writer and the destructors of JsonValue recurse once per level, so the
// reader refuses what they could not handle safely.
constexpr std::size_t kMaxNesting = 10000;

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

// The decimal order of magnitude of a number whose double conversion went out
// of range, enough to tell an overflow (large positive) from an underflow.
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

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}

  Result<JsonValue> Read(std::size_t* end);

 private:
  struct Open {
    JsonValue container;
    bool isObject;
    std::string key;  ///< name of the member whose value is being read
  };

  Error fail(std::string_view what) const {
    if (pos_ >= s_.size()) return Error::New("unexpected end of JSON input");
    return Error::New(std::string(what) + " at offset " + std::to_string(pos_));
  }

  void skipSpace() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  bool consume(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  /// Reads `"name" :` of an object member into `key`.
  Error readMemberName(std::string& key) {
    skipSpace();
    if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a member name");
    if (Error e = readString(key)) return e;
    skipSpace();
    if (!consume(':')) return fail("expected ':' after a member name");
    return {};
  }

  Error readString(std::string& out);
  Error readEscape(std::string& out);
  Error readNumber(JsonValue& out);
  Error readLiteral(std::string_view word, JsonValue value, JsonValue& out);

  std::string_view s_;
  std::size_t pos_ = 0;
};

Result<JsonValue> JsonReader::Read(std::size_t* end) {
  std::vector<Open> open;
  JsonValue value;
  for (;;) {
    // A value starts here.
    skipSpace();
    if (pos_ >= s_.size()) return fail("expected a value");
    const char c = s_[pos_];
    if (c == '{' || c == '[') {
      if (open.size() >= kMaxNesting) return fail("JSON nested too deeply");
      const bool isObject = c == '{';
      ++pos_;
      skipSpace();
      if (consume(isObject ? '}' : ']')) {
        value = isObject ? JsonValue::MakeMap() : JsonValue::MakeArray();
      } else {
        open.push_back(Open{isObject ? JsonValue::MakeMap() : JsonValue::MakeArray(), isObject, {}});
        if (isObject) {
          if (Error e = readMemberName(open.back().key)) return e;
        }
        continue;
      }
    } else if (c == '"') {
      std::string text;
      if (Error e = readString(text)) return e;
      value = JsonValue::String(std::move(text));
    } else if (c == '-' || isDigit(c)) {
      if (Error e = readNumber(value)) return e;
    } else if (c == 't') {
      if (Error e = readLiteral("true", JsonValue::Bool(true), value)) return e;
    } else if (c == 'f') {
      if (Error e = readLiteral("false", JsonValue::Bool(false), value)) return e;
    } else if (c == 'n') {
      if (Error e = readLiteral("null", JsonValue(), value)) return e;
    } else {
      return fail("unexpected character");
    }

    // A value is complete: hand it to its container, closing containers as
    // long as their closing bracket follows.
    for (;;) {
      if (open.empty()) {
        if (end != nullptr) *end = pos_;
        return value;
      }
      Open& top = open.back();
      if (top.isObject) {
        top.container.Append(std::move(top.key), std::move(value));
        top.key = std::string();
      } else {
        top.container.items().push_back(std::move(value));
      }
      skipSpace();
      if (consume(',')) {
        if (top.isObject) {
          if (Error e = readMemberName(top.key)) return e;
        }
        break;  // the next member or element
      }
      if (!consume(top.isObject ? '}' : ']')) return fail(top.isObject ? "expected ',' or '}'" : "expected ',' or ']'");
      value = std::move(top.container);
      open.pop_back();
    }
  }
}

Error JsonReader::readString(std::string& out) {
  ++pos_;  // the opening quote
  out.clear();
  for (;;) {
    // Copy the longest run of bytes that stand for themselves in one go.
    const std::size_t start = pos_;
    while (pos_ < s_.size()) {
      const unsigned char b = static_cast<unsigned char>(s_[pos_]);
      if (b < 0x80) {
        if (b < 0x20 || b == '"' || b == '\\') break;
        ++pos_;
        continue;
      }
      const utf8::Decoded d = utf8::DecodeAt(s_, pos_);
      if (!d.valid) break;
      pos_ += d.size;
    }
    out.append(s_.data() + start, pos_ - start);
    if (pos_ >= s_.size()) return fail("unterminated string");

    const unsigned char b = static_cast<unsigned char>(s_[pos_]);
    if (b == '"') {
      ++pos_;
      return {};
    }
    if (b == '\\') {
      if (Error e = readEscape(out)) return e;
    } else if (b >= 0x80) {
      // A byte that belongs to no valid UTF-8 sequence.
      out += kReplacement;
      ++pos_;
    } else {
      return fail("control character in string");
    }
  }
}

Error JsonReader::readEscape(std::string& out) {
  ++pos_;  // the backslash
  if (pos_ >= s_.size()) return fail("unterminated string");
  const char c = s_[pos_++];
  switch (c) {
    case '"': out.push_back('"'); return {};
    case '\\': out.push_back('\\'); return {};
    case '/': out.push_back('/'); return {};
    case 'b': out.push_back('\b'); return {};
    case 'f': out.push_back('\f'); return {};
    case 'n': out.push_back('\n'); return {};
    case 'r': out.push_back('\r'); return {};
    case 't': out.push_back('\t'); return {};
    case 'u': break;
    default: --pos_; return fail("invalid escape in string");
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
    utf8::Append(out, static_cast<char32_t>(unit));
    return {};
  }
  // A surrogate counts only as the first half of a pair; anything else is
  // replaced, and a following escape is read on its own.
  if (unit <= 0xDBFF && pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
    const long low = hex4(pos_ + 2);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      pos_ += 6;
      utf8::Append(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
      return {};
    }
  }
  out += kReplacement;
  return {};
}

Error JsonReader::readNumber(JsonValue& out) {
  const std::size_t start = pos_;
  consume('-');
  const std::size_t digitsStart = pos_;
  if (consume('0')) {
    // A leading zero stands alone.
  } else if (pos_ < s_.size() && isDigit(s_[pos_])) {
    while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
  } else {
    return fail("invalid number");
  }
  const std::size_t digitsEnd = pos_;
  if (consume('.')) {
    if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("invalid number");
    while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
  }
  const std::size_t exponentStart = pos_;
  if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
    ++pos_;
    if (!consume('+')) consume('-');
    if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("invalid number");
    while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
  }
  const std::string_view text = s_.substr(start, pos_ - start);
  const bool isInteger = digitsEnd == pos_;

  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    const bool negative = text[0] == '-';
    const bool overflow = decimalOrder(s_.substr(start, exponentStart - start), s_.substr(exponentStart, pos_ - exponentStart)) > 0;
    if (overflow && !isInteger) return fail("number out of range");
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (ec != std::errc()) {
    return fail("invalid number");
  }

  if (isInteger && integerBeyondDoublePrecision(s_.substr(digitsStart, digitsEnd - digitsStart))) {
    out = JsonValue::ExactNumber(std::string(text), value);
  } else {
    out = JsonValue::Number(value);
  }
  return {};
}

Error JsonReader::readLiteral(std::string_view word, JsonValue value, JsonValue& out) {
  if (s_.substr(pos_, word.size()) != word) return fail("invalid literal");
  pos_ += word.size();
  out = std::move(value);
  return {};
}

}  // namespace

Result<JsonValue> readFirstJsonValue(std::string_view text, std::size_t* end) {
  return JsonReader(text).Read(end);
}

}  // namespace quellmarch
