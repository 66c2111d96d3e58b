#include "agent_query/strict_output.h"

#include <algorithm>
#include <cmath>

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

bool isBreak(char c) { return c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void flattenStrictText(std::string& text, std::size_t from) {
  // Most text has no breaks (in an answer they come only from escapes): it
  // is looked at a word at a time, and a word with a byte below 0x0E byte by
  // byte.
  std::size_t i = from;
  if constexpr (byte_scan::kUsable) {
    for (; i + 8 <= text.size(); i += 8) {
      if (byte_scan::below(byte_scan::load(text.data() + i), '\r' + 1) == 0) continue;
      for (std::size_t j = i; j < i + 8; ++j) {
        if (isBreak(text[j])) text[j] = ' ';
      }
    }
  }
  for (; i < text.size(); ++i) {
    if (isBreak(text[i])) text[i] = ' ';
  }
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
