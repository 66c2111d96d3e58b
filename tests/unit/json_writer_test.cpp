/*
 * Checks the JSON writer's output byte for byte: numbers in plain or exponent form, string
 * escaping with and without the HTML style, replacement of invalid UTF-8, and how maps, records
 * and exact-number values are written. Two small helpers wrap the append functions, so each case
 * compares one whole returned string, quotes included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json_writer.h"

namespace quellmarch {
namespace {

std::string formatDouble(double v) {
  std::string out;
  appendJsonDouble(out, v);
  return out;
}

std::string str(std::string_view s, JsonStyle style = {}) {
  std::string out;
  appendJsonString(out, s, style);
  return out;
}

TEST(JsonDouble, PlainAndExponentForms) {
  const std::pair<double, const char*> cases[] = {
      {20, "20"},
      {2.50, "2.5"},
      {1e3, "1000"},
      {1e-6, "0.000001"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-7"},
      {1e-7, "1e-7"},
      {1e-10, "1e-10"},
      {1e100, "1e+100"},
      {-0.0, "-0"},
      {0.0, "0"},
      {0.1, "0.1"},
      {-123.456, "-123.456"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {9007199254740993.0, "9007199254740992"},
      {123456789012345680000.0, "123456789012345680000"},
      {0.000001234, "0.000001234"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(formatDouble(value), expected) << value;
}

TEST(JsonString, EscapesExactlyTheListedCharacters) {
  EXPECT_EQ(str("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(str("\b\f\n\r\t"), R"("\b\f\n\r\t")");
  EXPECT_EQ(str(std::string("\x01\x1b\x1f\x00", 4)), R"("\u0001\u001b\u001f\u0000")");
  // U+2028 and U+2029 are escaped although they are valid UTF-8, while DEL and other non-ASCII
  // text pass through unchanged; in the default style '<', '&' and '>' are left as they are.
  EXPECT_EQ(str("\u2028\u2029"), R"("\u2028\u2029")");
  EXPECT_EQ(str("<a href=\"/x\">&</a>"), R"("<a href=\"/x\">&</a>")");
  EXPECT_EQ(str("\x7f"), "\"\x7f\"");
  EXPECT_EQ(str("한국어 é 😀"), "\"한국어 é 😀\"");
}

TEST(JsonString, InvalidUtf8BytesBecomeReplacementEscapes) {
  EXPECT_EQ(str("a\xff" "b"), R"("a\ufffdb")");
  EXPECT_EQ(str("\xc3"), R"("\ufffd")");                  // truncated sequence
  EXPECT_EQ(str("\xe4\xb8"), R"("\ufffd\ufffd")");         // each byte on its own
  EXPECT_EQ(str("\xed\xa0\x80"), R"("\ufffd\ufffd\ufffd")");  // encoded surrogate
  EXPECT_EQ(str("\xc0\xaf"), R"("\ufffd\ufffd")");         // overlong
  EXPECT_EQ(str("\xf4\x90\x80\x80"), R"("\ufffd\ufffd\ufffd\ufffd")");  // above U+10FFFF
}

TEST(JsonString, HtmlStyleEscapesAngleBracketsAndAmpersand) {
  EXPECT_EQ(str("<&>", JsonStyle{true}), R"("\u003c\u0026\u003e")");
}

// Keys come out in byte order, so 'Z' (0x5A) precedes 'x' (0x78) and the two-byte key starting
// 0xC3 comes last. The second append of "Z" replaces the null from the first, and the nested map
// is sorted as well.
TEST(JsonValueWriting, MapsSortKeysByBytesAndKeepTheLastDuplicate) {
  JsonValue inner = JsonValue::makeMap();
  inner.append("b", JsonValue::number(1.0));
  inner.append("a", JsonValue::makeArray({JsonValue::number(1e21), JsonValue::number(0.0000001),
                                           JsonValue::number(-0.0)}));
  JsonValue outer = JsonValue::makeMap();
  outer.append("\xc3\xa9", JsonValue::boolean(true));
  outer.append("Z", JsonValue());
  outer.append("x", std::move(inner));
  outer.append("Z", JsonValue::string("last"));
  std::string out;
  appendJson(out, outer);
  EXPECT_EQ(out, "{\"Z\":\"last\",\"x\":{\"a\":[1e+21,1e-7,-0],\"b\":1},\"\xc3\xa9\":true}");
}

// Unlike a map, a record writes its members in the order they were set, so "zeta" stays ahead of
// "alpha".
TEST(JsonValueWriting, RecordsKeepMemberOrder) {
  JsonValue record = JsonValue::makeRecord();
  record.set("zeta", JsonValue::integer(-42));
  record.set("alpha", JsonValue::string("x"));
  std::string out;
  appendJson(out, record);
  EXPECT_EQ(out, R"({"zeta":-42,"alpha":"x"})");
}

TEST(JsonValueWriting, ExactIntegerTextIsWrittenAsSent) {
  std::string out;
  // The stored double is the nearest one, ...992, but the writer emits the given text, so the
  // final digit 3 survives.
  appendJson(out, JsonValue::exactNumber("-9007199254740993", -9007199254740992.0));
  EXPECT_EQ(out, "-9007199254740993");
}

}  // namespace
}  // namespace quellmarch
