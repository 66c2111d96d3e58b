#include "agent_query/strict_output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "json/json_writer.h"
#include "platform/byte_scan.h"
#include "platform/unicode_text.h"

namespace quellmarch {
namespace {

/// Column names that contain any of these (after lower-casing) may hold
/// credentials or the query itself, so they are never printed.
constexpr std::string_view kSensitiveFragments[] = {
    "token",  "secret",        "key",     "password", "credential",
    "cookie", "authorization", "raw_sql", "sql_b64",  "request_body",
};

/// The members of `data` that describe the result, in the order printed.
constexpr std::string_view kMetadataKeys[] = {"row_count", "truncated", "has_more", "limit_source"};

constexpr std::string_view kOmittedMetadata = "[omitted]";

/// Decimal exponents printed in plain notation; others use exponent notation.
constexpr int kPlainExponentMin = -4;
constexpr int kPlainExponentMax = 5;

}  // namespace

void writeStrictLine(Writer& out, std::string_view message) {
  std::string line;
  line.reserve(message.size() + 1);
  line.append(message);
  line.push_back('\n');
  out.write(line);
}

std::string strictSafeErrorMessage(const ErrorResponse* errResp) {
  if (errResp == nullptr) return "SERVER_ERROR";
  if (errResp->code == "AUTH_REQUIRED") return std::string(kStrictSignInRequired);
  std::string code = trimWhiteSpace(errResp->code);
  if (code.empty()) return "SERVER_ERROR";
  // A line break inside the code would print a second line of the server's choosing.
  return strictFlatString(code);
}

bool isStrictSensitiveColumn(std::string_view name) {
  const std::string lowered = lowerCaseText(name);
  return std::any_of(std::begin(kSensitiveFragments), std::end(kSensitiveFragments),
                     [&](std::string_view fragment) { return lowered.find(fragment) != std::string::npos; });
}

namespace {

/// The one-byte characters that readers of lines take for a line end or a
/// field break: tab, line feed, vertical tab, form feed, carriage return and
/// the file, group and record separators (U+001C to U+001E).
constexpr bool isOneByteBreak(unsigned char c) {
  return (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= 0x1E);
}

/// The lead bytes of the breaks of more than one byte: U+0085 (C2 85), and
/// U+2028 and U+2029 (E2 80 A8, E2 80 A9). They differ in one bit only, so
/// with that bit set both read as the second, and no other byte does.
constexpr unsigned char kNextLineLead = 0xC2;
constexpr unsigned char kSeparatorLead = 0xE2;
constexpr unsigned char kLeadsBit = kNextLineLead ^ kSeparatorLead;

/// How many bytes of the break at `text[i]` there are, 0 for none.
std::size_t breakSizeAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (isOneByteBreak(c)) return 1;
  if (c == kNextLineLead) return i + 1 < text.size() && byte(i + 1) == 0x85 ? 2 : 0;
  if (c == kSeparatorLead) {
    return i + 2 < text.size() && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9) ? 3 : 0;
  }
  return 0;
}

/// True when `c` may start a break: any byte below 0x1F, and the two lead bytes.
constexpr bool mayStartBreak(unsigned char c) { return c < 0x1F || c == kNextLineLead || c == kSeparatorLead; }

/// Where the first byte at or after `i` that may start a break stands, or
/// the end of `text`.
std::size_t nextPossibleBreak(std::string_view text, std::size_t i) {
  // Most text has no breaks (in an answer they come only from escapes): it
  // is looked at many bytes at a time. Non-ASCII text such as Hangul is
  // passed over too: only two lead bytes can start a break.
  const char* const data = text.data();
  if constexpr (byte_scan::kWideUsable) {
    for (; i + byte_scan::kWideBytes <= text.size(); i += byte_scan::kWideBytes) {
      const byte_scan::Wide bytes = byte_scan::loadWide(data + i);
      const unsigned marks = byte_scan::wideMarks(
          byte_scan::either(byte_scan::wideAtMost(bytes, 0x1E),
                            byte_scan::wideEqualTo(byte_scan::wideWithBits(bytes, kLeadsBit), kSeparatorLead)));
      if (marks != 0) return i + byte_scan::firstWideMarked(marks);
    }
  }
  if constexpr (byte_scan::kUsable) {
    for (; i + 8 <= text.size(); i += 8) {
      const std::uint64_t word = byte_scan::load(data + i);
      // The lowest mark of each is reliable, so the lowest of both is.
      const std::uint64_t marks =
          byte_scan::below(word, 0x1F) | byte_scan::equalTo(word | byte_scan::kOnes * kLeadsBit, kSeparatorLead);
      if (marks != 0) return i + byte_scan::firstMarked(marks);
    }
  }
  while (i < text.size() && !mayStartBreak(static_cast<unsigned char>(data[i]))) ++i;
  return i;
}

}  // namespace

void flattenStrictText(std::string& text, std::size_t from) {
  // The bytes kept are moved down over the bytes that a break of two or
  // three bytes gave up; text without such breaks moves nothing.
  std::size_t kept = from;     // the flat text so far ends here
  std::size_t pending = from;  // bytes from here up to `i` are kept and not yet moved
  for (std::size_t i = nextPossibleBreak(text, from); i < text.size(); i = nextPossibleBreak(text, i)) {
    const std::size_t size = breakSizeAt(text, i);
    if (size == 0) {
      ++i;
      continue;
    }
    if (kept != pending) std::memmove(text.data() + kept, text.data() + pending, i - pending);
    kept += i - pending;
    text[kept++] = ' ';
    i += size;
    pending = i;
  }
  if (kept == pending) return;
  std::memmove(text.data() + kept, text.data() + pending, text.size() - pending);
  text.resize(kept + (text.size() - pending));
}

void appendStrictFlatString(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out += text;
  flattenStrictText(out, start);
}

std::string strictFlatString(std::string_view text) {
  std::string flat;
  appendStrictFlatString(flat, text);
  return flat;
}

void appendStrictDigits(std::string& out, const ShortestDigits& digits) {
  if (digits.exponent >= kPlainExponentMin && digits.exponent <= kPlainExponentMax) {
    appendPlainDecimal(out, digits);
  } else {
    appendExponentDecimal(out, digits, true);
  }
}

std::string strictNumberString(const JsonNumber& number) {
  if (!number.exactText.empty()) return number.exactText;
  const double value = number.value;
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  std::string out;
  if (value < 0) out.push_back('-');
  appendStrictDigits(out, shortestDecimal(std::abs(value)));
  return out;
}

namespace {

/// The text of a scalar, shared by cells and metadata values; `composite`
/// stands for objects and arrays, whose content is never shown.
std::string scalarText(const JsonValue& value, std::string_view composite) {
  switch (value.kind()) {
    case JsonValue::Kind::kNull:
      return "";
    case JsonValue::Kind::kBool:
      return value.asBool() ? "true" : "false";
    case JsonValue::Kind::kNumber:
      return strictNumberString(value.asNumber());
    case JsonValue::Kind::kString:
      return strictFlatString(value.asString());
    case JsonValue::Kind::kArray:
    case JsonValue::Kind::kObject:
      break;
  }
  return std::string(composite);
}

}  // namespace

std::string strictCellString(const JsonValue* value) {
  if (value == nullptr) return "";
  return scalarText(*value, kStrictNestedCell);
}

std::string strictMetadataValueString(const JsonValue& value) { return scalarText(value, kOmittedMetadata); }

void writeStrictQueryMetadata(Writer& out, const Response& response, std::size_t rowsDisplayed) {
  std::string line = "metadata: rows_displayed=" + std::to_string(rowsDisplayed);
  if (response.data.isObject()) {
    for (std::string_view key : kMetadataKeys) {
      const JsonValue* value = response.data.find(key);
      if (value == nullptr) continue;
      line.push_back(' ');
      line.append(key);
      line.push_back('=');
      line += strictMetadataValueString(*value);
    }
  }
  if (!response.meta.requestId.empty()) {
    line += " request_id=";
    line += strictFlatString(response.meta.requestId);
  }
  writeStrictLine(out, line);
}

}  // namespace quellmarch
