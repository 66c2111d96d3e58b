#include "agent_query/strict_cells.h"

#include <cstdint>

#include "agent_query/strict_output.h"
#include "json/checked_json.h"
#include "platform/byte_scan.h"

namespace quellmarch {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Appends a number sent in plain decimal whose cell is its own text less the
/// fraction's trailing zeros (and its point when nothing is left after it),
/// and says whether it was one: at most 15 significant digits (a double tells
/// such decimals apart, so it is the shortest text of the double it reads
/// as) and a decimal exponent from -4 to 5 (printed plain). Nothing is
/// appended for anything else: a number with an exponent, or one beyond
/// those bounds, goes through its double.
bool appendNumberAsSent(std::string& out, std::string_view number) {
  constexpr std::size_t kExactDigits = 15;
  constexpr std::size_t kPlainIntegerDigits = 6;  // exponent 5
  constexpr std::size_t kPlainLeadingZeros = 3;   // exponent -4
  const std::size_t sign = number[0] == '-' ? 1 : 0;
  std::size_t i = sign;
  while (i < number.size() && isDigit(number[i])) ++i;
  const std::size_t point = i;
  std::size_t kept = point;  // the text kept: up to the point, or the fraction's last digit that is not zero
  std::size_t firstNonZero = 0;  // in the fraction, when the integer is 0
  if (i < number.size()) {
    if (number[i] != '.') return false;  // an exponent
    for (++i; i < number.size(); ++i) {
      const char c = number[i];
      if (!isDigit(c)) return false;  // an exponent
      if (c != '0') {
        kept = i + 1;
        if (firstNonZero == 0) firstNonZero = i;
      }
    }
  }
  const std::size_t integerDigits = point - sign;
  const std::size_t fractionDigits = kept > point ? kept - point - 1 : 0;
  std::size_t significant;
  if (integerDigits != 1 || number[sign] != '0') {
    if (integerDigits > kPlainIntegerDigits) return false;
    significant = integerDigits + fractionDigits;
  } else if (fractionDigits == 0) {
    significant = 0;  // zero, printed "0" or "-0"
  } else {
    const std::size_t leadingZeros = firstNonZero - point - 1;
    if (leadingZeros > kPlainLeadingZeros) return false;
    significant = fractionDigits - leadingZeros;
  }
  if (significant > kExactDigits) return false;
  out.append(number.data(), kept);
  return true;
}

bool isBreak(char c) { return c == '\t' || c == '\r' || c == '\n'; }

/// Flattens `text` from `from` on in place, as strictFlatString does: tabs,
/// carriage returns and line feeds each become one blank.
void flattenFrom(std::string& text, std::size_t from) {
  // Breaks come only from escapes, so most text has none: it is looked at a
  // word at a time, and a word with a byte below 0x0E byte by byte.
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

}  // namespace

std::size_t appendCheckedStringCell(std::string& out, std::string_view text, std::size_t start) {
  const std::size_t from = out.size();
  const std::size_t end = appendCheckedString(text, start, out);
  flattenFrom(out, from);
  return end;
}

void appendCheckedValueCell(std::string& out, std::string_view text, std::size_t start, std::size_t end) {
  switch (text[start]) {
    case '{':
    case '[':
      out += kStrictNestedCell;
      return;
    case 'n':
      return;  // null: an empty cell
    case 't':
    case 'f':
      out.append(text.data() + start, end - start);  // true or false, as checked text spells them
      return;
    default:
      break;
  }
  if (!appendNumberAsSent(out, text.substr(start, end - start))) {
    const JsonValue number = readCheckedScalar(text, start);
    out += strictCellString(&number);
  }
}

}  // namespace quellmarch
