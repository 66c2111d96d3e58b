/*
 * Writes JSON values as compact text into a string. appendJson dispatches on the value's kind,
 * hands checked text to appendCheckedJson, and recurses through arrays and objects. Objects go
 * through appendMembers, which writes records and strictly ascending maps in member order, and
 * other maps in the order sortedMemberOrder gives, so a duplicate name keeps only its last member.
 * Strings are copied in runs found by plainRunEnd, with an escape written only at the byte that
 * ended a run. Numbers use their exact text when they have one, else shortestDecimal's digits laid
 * out in plain or exponent form.
 */
#include "json/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "json/checked_json.h"
#include "json/checked_writer.h"
#include "json/member_order.h"
#include "platform/byte_scan.h"
#include "platform/utf8.h"

namespace quellmarch {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 0xF]);
}

void appendMembers(std::string& out, const JsonValue& object, JsonStyle style) {
  const JsonValue::Members& members = object.members();
  out.push_back('{');
  bool first = true;
  const auto appendMember = [&](const JsonMember& member) {
    if (!first) out.push_back(',');
    first = false;
    appendJsonString(out, member.key, style);
    out.push_back(':');
    appendJson(out, member.value, style);
  };
  // Maps built in key order (most of the client's own) need no sorting.
  const bool ascending = std::adjacent_find(members.begin(), members.end(), [](const JsonMember& a, const JsonMember& b) {
                           return !(a.key < b.key);
                         }) == members.end();
  // A record is written as built, duplicates included; only maps are sorted.
  if (object.keepsOrder() || ascending) {
    for (const JsonMember& member : members) appendMember(member);
  } else {
    for (std::size_t i : sortedMemberOrder(members)) appendMember(members[i]);
  }
  out.push_back('}');
}

}  // namespace

// Starts from indices 0..n-1 in sent order, which orderMembersLastWins sorts stably by key before
// keeping the last of each name: keys b, a, b sort to 1, 0, 2, and index 0 is skipped, giving [1,
// 2].
std::vector<std::size_t> sortedMemberOrder(const JsonValue::Members& members) {
  std::vector<std::size_t> sent(members.size());
  std::iota(sent.begin(), sent.end(), 0);
  std::vector<std::size_t> order;
  order.reserve(sent.size());
  orderMembersLastWins(
      sent, [&](std::size_t a, std::size_t b) { return members[a].key < members[b].key; },
      [&](std::size_t a, std::size_t b) { return members[a].key == members[b].key; },
      [&](std::size_t i) { order.push_back(i); });
  return order;
}

void appendJson(std::string& out, const JsonValue& value, JsonStyle style) {
  // Text still held as checked text is written straight from that text, so writing never opens it
  // into values.
  if (const CheckedJson* checked = value.checkedText()) {
    appendCheckedJson(out, *checked, style);
    return;
  }
  switch (value.kind()) {
    case JsonValue::Kind::kNull:
      out += "null";
      return;
    case JsonValue::Kind::kBool:
      out += value.asBool() ? "true" : "false";
      return;
    case JsonValue::Kind::kNumber:
      appendJsonNumber(out, value.asNumber());
      return;
    case JsonValue::Kind::kString:
      appendJsonString(out, value.asString(), style);
      return;
    case JsonValue::Kind::kArray: {
      out.push_back('[');
      bool first = true;
      for (const JsonValue& item : value.items()) {
        if (!first) out.push_back(',');
        first = false;
        appendJson(out, item, style);
      }
      out.push_back(']');
      return;
    }
    case JsonValue::Kind::kObject:
      appendMembers(out, value, style);
      return;
  }
}

namespace {

bool isHtmlCharacter(unsigned char b) { return b == '<' || b == '>' || b == '&'; }

/// True for the three bytes of U+2028 or U+2029, which are escaped.
bool isLineSeparator(std::string_view text, std::size_t i) {
  return text[i] == '\xE2' && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
}

/// The end of the run from `i` that is written unchanged: printable ASCII
/// other than the quote and backslash, and valid UTF-8 sequences other than
/// U+2028 and U+2029.
std::size_t plainRunEnd(std::string_view text, std::size_t i, JsonStyle style) {
  for (;;) {
    if constexpr (byte_scan::kUsable) {
      // Checks eight bytes at once; `marks` flags every byte that may end the run, and the loop
      // below judges the first one, since a non-ASCII byte may start valid UTF-8 that continues
      // the run. Fewer than eight bytes left are checked one at a time below.
      while (i + 8 <= text.size()) {
        const std::uint64_t w = byte_scan::load(text.data() + i);
        std::uint64_t marks = byte_scan::equalTo(w, '"') | byte_scan::equalTo(w, '\\') |
                              byte_scan::below(w, 0x20) | byte_scan::nonAscii(w);
        if (style.escapeHtml) {
          marks |= byte_scan::equalTo(w, '<') | byte_scan::equalTo(w, '>') | byte_scan::equalTo(w, '&');
        }
        if (marks != 0) {
          i += byte_scan::firstMarked(marks);
          break;
        }
        i += 8;
      }
    }
    if (i >= text.size()) return i;
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == '"' || b == '\\' || (style.escapeHtml && isHtmlCharacter(b))) return i;
      ++i;
      continue;
    }
    const std::size_t valid = utf8::validSequenceSize(text, i);
    // isLineSeparator reads two bytes past `i`, which is only done once a valid three-byte
    // sequence is known to be there.
    if (valid == 0 || (valid == 3 && isLineSeparator(text, i))) return i;
    i += valid;
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text, JsonStyle style) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the longest run that needs no escape in one go.
    const std::size_t run = plainRunEnd(text, i, style);
    out.append(text.data() + i, run - i);
    i = run;
    if (i >= text.size()) break;

    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: appendUnicodeEscape(out, b); break;  // other controls and HTML characters
      }
      ++i;
    } else if (utf8::validSequenceSize(text, i) == 0) {
      out += "\\ufffd";
      ++i;
    } else {
      appendUnicodeEscape(out, text[i + 2] == '\xA8' ? 0x2028 : 0x2029);
      i += 3;
    }
  }
  out.push_back('"');
}

ShortestDigits shortestDecimal(double value) {
  char buf[64];
  // Scientific form with no precision gives the shortest digits that read back as the value:
  // 1234.5 becomes "1.2345e+03", hence digits "12345" and exponent 3.
  const auto result = std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::scientific);
  // Form: d[.ddd]e±XX
  std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
  const std::size_t e = text.find('e');
  ShortestDigits out;
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return out;
}

void appendJsonDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Zero is written here because shortestDecimal needs a nonzero value.
  if (value == 0) {
    out += std::signbit(value) ? "-0" : "0";
    return;
  }
  if (value < 0) out.push_back('-');
  const double magnitude = std::abs(value);
  const ShortestDigits sd = shortestDecimal(magnitude);
  // 1e21 becomes "1e+21" and 1e-7 becomes "1e-7", as the negative exponent is not padded here.
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    appendPlainDecimal(out, sd);
  } else {
    appendExponentDecimal(out, sd, false);
  }
}

void appendPlainDecimal(std::string& out, const ShortestDigits& sd) {
  const std::string& digits = sd.digits;
  const int exp = sd.exponent;
  const int count = static_cast<int>(digits.size());
  // With digits "12345": exponent -3 gives "0." and two zeros, so 0.0012345; exponent 6 gives
  // "12345" and two zeros, so 1234500; exponent 3 puts the point after four digits, so 1234.5.
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  } else if (exp + 1 >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(exp + 1 - count), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exp + 1));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(exp + 1));
  }
}

void appendExponentDecimal(std::string& out, const ShortestDigits& sd, bool padNegativeExponent) {
  const std::string& digits = sd.digits;
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(sd.exponent < 0 ? '-' : '+');
  const int magnitude = std::abs(sd.exponent);
  // Pads a single-digit exponent to two digits: 5 gives e+05; -7 gives e-07 only when padding is
  // asked for, else e-7.
  if (magnitude < 10 && (sd.exponent >= 0 || padNegativeExponent)) out.push_back('0');
  out += std::to_string(magnitude);
}

void appendJsonNumber(std::string& out, const JsonNumber& number) {
  // The exact digits are written unchanged, and `value` is not used then.
  if (!number.exactText.empty()) {
    out += number.exactText;
  } else {
    appendJsonDouble(out, number.value);
  }
}

}  // namespace quellmarch
