#include "agent_query/strict_cells.h"

#include <cstdint>

#include "agent_query/strict_output.h"
#include "json/checked_json.h"

namespace quellmarch {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Appends the cell of a number from its text, and says whether it could:
/// the text of the number with at most 15 significant digits, of a decimal
/// order well inside that of normal doubles. A double tells such decimals
/// apart, so their digits are the shortest digits of the double they read
/// as, and the cell is laid out from them as strictNumberString lays out
/// that double's. Nothing is appended for other numbers (and integers of
/// more than 15 digits, which may keep the digits sent): they go through
/// their double.
bool appendNumberFromText(std::string& out, std::string_view number) {
  constexpr std::size_t kExactDigits = 15;
  constexpr int kMostOrder = 300;  // normal doubles reach 1e-307 to 1e308
  constexpr std::size_t kMostExponentDigits = 4;
  constexpr std::size_t kMostDigits = 1000;
  const bool negative = number[0] == '-';
  std::size_t i = negative ? 1 : 0;
  const std::size_t integerStart = i;
  while (i < number.size() && isDigit(number[i])) ++i;
  const std::size_t integerEnd = i;
  std::size_t fractionStart = i, fractionEnd = i;
  if (i < number.size() && number[i] == '.') {
    fractionStart = ++i;
    while (i < number.size() && isDigit(number[i])) ++i;
    fractionEnd = i;
  }
  int exponent = 0;
  if (i < number.size()) {  // an exponent: checked text has nothing else here
    ++i;
    const bool negativeExponent = number[i] == '-';
    if (number[i] == '-' || number[i] == '+') ++i;
    while (i + 1 < number.size() && number[i] == '0') ++i;
    if (number.size() - i > kMostExponentDigits) return false;
    for (; i < number.size(); ++i) exponent = exponent * 10 + (number[i] - '0');
    if (negativeExponent) exponent = -exponent;
  } else if (fractionStart == integerEnd && integerEnd - integerStart > kExactDigits) {
    return false;  // an integer the reader may keep as sent
  }

  // The digits sent, the point left out: where the first and last that are
  // not zero stand among them.
  const std::size_t integerDigits = integerEnd - integerStart;
  const std::size_t digitCount = integerDigits + (fractionEnd - fractionStart);
  if (digitCount > kMostDigits) return false;  // rare; and their counts stay small numbers
  const auto digitAt = [&](std::size_t k) {
    return k < integerDigits ? number[integerStart + k] : number[fractionStart + k - integerDigits];
  };
  std::size_t first = 0;
  while (first < digitCount && digitAt(first) == '0') ++first;
  if (first == digitCount) {
    out += negative ? "-0" : "0";
    return true;
  }
  std::size_t last = digitCount - 1;
  while (digitAt(last) == '0') --last;
  if (last - first + 1 > kExactDigits) return false;
  const int order = static_cast<int>(integerDigits) - 1 - static_cast<int>(first) + exponent;
  if (order < -kMostOrder || order > kMostOrder) return false;

  ShortestDigits digits{std::string(), order};
  for (std::size_t k = first; k <= last; ++k) digits.digits.push_back(digitAt(k));
  if (negative) out.push_back('-');
  appendStrictDigits(out, digits);
  return true;
}

}  // namespace

std::size_t appendCheckedStringCell(std::string& out, std::string_view text, std::size_t start) {
  const std::size_t from = out.size();
  const std::size_t end = appendCheckedString(text, start, out);
  flattenStrictText(out, from);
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
  if (!appendNumberFromText(out, text.substr(start, end - start))) {
    const JsonValue number = readCheckedScalar(text, start);
    out += strictCellString(&number);
  }
}

}  // namespace quellmarch
