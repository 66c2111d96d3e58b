#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json_writer.h"

namespace quellmarch {
namespace {

std::string Double(double v) {
  std::string out;
  AppendJsonDouble(out, v);
  return out;
}

std::string Str(std::string_view s, JsonStyle style = {}) {
  std::string out;
  AppendJsonString(out, s, style);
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
  for (const auto& [value, expected] : cases) EXPECT_EQ(Double(value), expected) << value;
}

TEST(JsonString, EscapesExactlyTheListedCharacters) {
  EXPECT_EQ(Str("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(Str("\b\f\n\r\t"), R"("\b\f\n\r\t")");
  EXPECT_EQ(Str(std::string("\x01\x1b\x1f\x00", 4)), R"("\u0001\u001b\u001f\u0000")");
  EXPECT_EQ(Str("\u2028\u2029"), R"("\u2028\u2029")");
  EXPECT_EQ(Str("<a href=\"/x\">&</a>"), R"("<a href=\"/x\">&</a>")");
  EXPECT_EQ(Str("\x7f"), "\"\x7f\"");
  EXPECT_EQ(Str("한국어 é 😀"), "\"한국어 é 😀\"");
}

TEST(JsonString, InvalidUtf8BytesBecomeReplacementEscapes) {
  EXPECT_EQ(Str("a\xff" "b"), R"("a\ufffdb")");
  EXPECT_EQ(Str("\xc3"), R"("\ufffd")");                  // truncated sequence
  EXPECT_EQ(Str("\xe4\xb8"), R"("\ufffd\ufffd")");         // each byte on its own
  EXPECT_EQ(Str("\xed\xa0\x80"), R"("\ufffd\ufffd\ufffd")");  // encoded surrogate
  EXPECT_EQ(Str("\xc0\xaf"), R"("\ufffd\ufffd")");         // overlong
  EXPECT_EQ(Str("\xf4\x90\x80\x80"), R"("\ufffd\ufffd\ufffd\ufffd")");  // above U+10FFFF
}

TEST(JsonString, HtmlStyleEscapesAngleBracketsAndAmpersand) {
  EXPECT_EQ(Str("<&>", JsonStyle{true}), R"("\u003c\u0026\u003e")");
}

TEST(JsonValueWriting, MapsSortKeysByBytesAndKeepTheLastDuplicate) {
  JsonValue inner = JsonValue::MakeMap();
  inner.Append("b", JsonValue::Number(1.0));
  inner.Append("a", JsonValue::MakeArray({JsonValue::Number(1e21), JsonValue::Number(0.0000001),
                                           JsonValue::Number(-0.0)}));
  JsonValue outer = JsonValue::MakeMap();
  outer.Append("\xc3\xa9", JsonValue::Bool(true));
  outer.Append("Z", JsonValue());
  outer.Append("x", std::move(inner));
  outer.Append("Z", JsonValue::String("last"));
  std::string out;
  AppendJson(out, outer);
  EXPECT_EQ(out, "{\"Z\":\"last\",\"x\":{\"a\":[1e+21,1e-7,-0],\"b\":1},\"\xc3\xa9\":true}");
}

TEST(JsonValueWriting, RecordsKeepMemberOrder) {
  JsonValue record = JsonValue::MakeRecord();
  record.Set("zeta", JsonValue::Integer(-42));
  record.Set("alpha", JsonValue::String("x"));
  std::string out;
  AppendJson(out, record);
  EXPECT_EQ(out, R"({"zeta":-42,"alpha":"x"})");
}

TEST(JsonValueWriting, ExactIntegerTextIsWrittenAsSent) {
  std::string out;
  AppendJson(out, JsonValue::ExactNumber("-9007199254740993", -9007199254740992.0));
  EXPECT_EQ(out, "-9007199254740993");
}

}  // namespace
}  // namespace quellmarch
