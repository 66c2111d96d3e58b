// The exact byte form of the JSON the client writes: compact, records in
// member order, maps with keys sorted by bytes, the escapes below and numbers
// in shortest round-trip form.
#pragma once

#include <string>
#include <string_view>

#include "json/json_value.h"

namespace quellmarch {

struct JsonStyle {
  /// Writes <, > and & as \u003c, \u003e and \u0026 (the profile file does).
  bool escapeHtml = false;
};

/// Appends `value` in compact form.
void appendJson(std::string& out, const JsonValue& value, JsonStyle style = {});

/// Appends a JSON string: \" \\ \b \f \n \r \t, other controls as \u00xx,
/// U+2028/U+2029 escaped, each invalid UTF-8 byte as \ufffd, the rest raw.
void appendJsonString(std::string& out, std::string_view text, JsonStyle style = {});

/// Appends a double: plain decimal when 0 or 1e-6 <= |v| < 1e21, else
/// d[.ddd]e±XX; -0 for negative zero. Non-finite values are written as null.
void appendJsonDouble(std::string& out, double value);

/// Appends a number: its exact text when it has one, else its double form.
void appendJsonNumber(std::string& out, const JsonNumber& number);

/// The shortest digit string that reads back as `value` (|value| > 0, finite),
/// with the decimal exponent of its first digit: 1234.5 gives "12345" and 3.
struct ShortestDigits {
  std::string digits;
  int exponent;
};
ShortestDigits shortestDecimal(double value);

/// Lays out shortest digits in plain decimal: no exponent, no trailing point or zeros.
void appendPlainDecimal(std::string& out, const ShortestDigits& sd);
/// Lays out shortest digits as d[.ddd]e±XX. The exponent has at least two
/// digits; with `padNegativeExponent` false a negative one loses its leading zero.
void appendExponentDecimal(std::string& out, const ShortestDigits& sd, bool padNegativeExponent);

/// The indices of a map's members in written order: sorted by key bytes, and
/// of several members with one name only the last.
std::vector<std::size_t> sortedMemberOrder(const JsonValue::Members& members);

}  // namespace quellmarch
