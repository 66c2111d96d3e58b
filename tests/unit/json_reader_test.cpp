#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/written_json.h"

namespace quellmarch {
namespace {

TEST(JsonReader, StringsAreDecodedAndRepaired) {
  const struct {
    std::string json;
    std::string text;
  } cases[] = {
      {R"("plain text")", "plain text"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"\"\x7f 한국어 \xF0\x9F\x98\x80\"", "\x7f 한국어 \xF0\x9F\x98\x80"},
      // Lone surrogates become U+FFFD; an escape after a broken pair is read on its own.
      {R"("\ud800")", "\xEF\xBF\xBD"},
      {R"("\udc00x")", "\xEF\xBF\xBDx"},
      {R"("\ud800\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\udbff\\")", "\xEF\xBF\xBD\\"},
      // Each byte outside a valid UTF-8 sequence becomes U+FFFD.
      {"\"a\xff" "b\"", "a\xEF\xBF\xBD" "b"},
      {"\"\xe2\x82\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"\xed\xa0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"\xc0\xaf\xf5\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"\xe2\x82\xac\x80\xe2\x82\xac\"", "\xE2\x82\xAC\xEF\xBF\xBD\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    const Result<JsonValue> r = readFirstJsonValue(c.json);
    ASSERT_TRUE(r.ok()) << c.json << ": " << r.error.text();
    ASSERT_EQ(r.value.kind(), JsonValue::Kind::kString) << c.json;
    EXPECT_EQ(r.value.asString(), c.text) << c.json;
  }
}

TEST(JsonReader, ValuesAndWhereTheFirstOneEnds) {
  const struct {
    std::string json;
    std::string written;
    std::size_t end;
  } cases[] = {
      {R"({"b":1.0,"a":[1e21,0.0000001,-0.0]})", R"({"a":[1e+21,1e-7,-0],"b":1})", 35},
      {R"({"a":1,"A":true,"a":2})", R"({"A":true,"a":2})", 22},
      {R"({"":{},"x":[],"y":[null,false,"s"]})", R"({"":{},"x":[],"y":[null,false,"s"]})", 35},
      {" \t\r\n[ 1 , { \"k\" : \"v\" } ]\n", R"([1,{"k":"v"}])", 25},
      {"[1.50,1E3,0.1e1,2.5e-3,-12,1e-400,-1e-400,4.9e-324]", "[1.5,1000,1,0.0025,-12,0,-0,5e-324]", 51},
      // Integers beyond 2^53 keep their digits; every other number goes through a double.
      {"[9007199254740992,9007199254740993,-9007199254740993,123456789012345678901234567890]",
       "[9007199254740992,9007199254740993,-9007199254740993,123456789012345678901234567890]", 84},
      {"[-9007199254740992,9007199254740993.0,9.007199254740993e15,1e-40000000000000000000000]",
       "[-9007199254740992,9007199254740992,9007199254740992,0]", 86},
      // Only the first value counts; whatever follows it is never looked at.
      {R"({"a":1} {"b":2})", R"({"a":1})", 7},
      {"[1]]", "[1]", 3},
      {"true false", "true", 4},
      {"nullx", "null", 4},
      {"123abc", "123", 3},
      {"01", "0", 1},
      {"\"s\"\xff\xff", "\"s\"", 3},
  };
  for (const auto& c : cases) {
    std::size_t end = 0;
    const Result<JsonValue> r = readFirstJsonValue(c.json, &end);
    ASSERT_TRUE(r.ok()) << c.json << ": " << r.error.text();
    EXPECT_EQ(written(r.value), c.written) << c.json;
    EXPECT_EQ(end, c.end) << c.json;
  }
}

// A scalar does not keep the text it was read from, so the call may hold the
// last reference to it; the text must live on until what follows the value
// has been looked at. This deleter blanks the text rather than freeing it: a
// look after the release would see only white space.
TEST(JsonReader, TheWholeValueReaderKeepsItsTextUntilItIsDone) {
  std::string storage = "2@";
  std::shared_ptr<const std::string> text(&storage,
                                          [&storage](const std::string*) { storage.assign(storage.size(), ' '); });
  const Result<JsonValue> read = readWholeJsonValue(std::move(text));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error.text(), "invalid character '@' after top-level value");
}

TEST(JsonReader, HugeIntegerKeepsItsDigits) {
  const std::string digits = "-1" + std::string(400, '7');
  const Result<JsonValue> r = readFirstJsonValue("[" + digits + "]");
  ASSERT_TRUE(r.ok()) << r.error.text();
  EXPECT_EQ(written(r.value), "[" + digits + "]");
}

TEST(JsonReader, RefusesWhatIsNotJson) {
  const std::string cases[] = {
      "",
      " \n ",
      "[",
      "{",
      R"({"a"})",
      R"({"a":})",
      R"({"a":1,})",
      R"({"a":1 "b":2})",
      R"({a:1})",
      "[1,]",
      "[,1]",
      "[1 2]",
      "[1}",
      R"({"a":1])",
      "'a'",
      R"("abc)",
      "\"a\tb\"",
      "\"a\nb\"",
      R"("\x")",
      R"("\u12")",
      R"("\u12G4")",
      "\"\\",
      "-",
      "1.",
      ".5",
      "1e",
      "1e+",
      "+1",
      "-a",
      "tru",
      "nul",
      "True",
      "NaN",
      "Infinity",
      "[1.5e309]",
      "[-1e400]",
      "[0.001e400000000000000000000000]",
      "\xEF\xBB\xBF{}",
      "\x01",
  };
  for (const std::string& json : cases) {
    const Result<JsonValue> r = readFirstJsonValue(json);
    EXPECT_FALSE(r.ok()) << json << " read as " << (r.ok() ? written(r.value) : "");
  }
}

TEST(JsonReader, NestingUpToTenThousandLevels) {
  const struct {
    std::string open, close;
    int levelsPerStep;
  } shapes[] = {{"[", "]", 1}, {"{\"a\":", "}", 1}, {"[{\"k\":", "}]", 2}};
  for (const auto& shape : shapes) {
    std::string deepest;
    for (int i = 0; i < 10000 / shape.levelsPerStep; ++i) deepest += shape.open;
    deepest += "0";
    for (int i = 0; i < 10000 / shape.levelsPerStep; ++i) deepest += shape.close;
    const Result<JsonValue> r = readFirstJsonValue(deepest);
    ASSERT_TRUE(r.ok()) << shape.open << ": " << r.error.text();
    // The value can be written and destroyed at that depth, too.
    EXPECT_EQ(written(r.value), deepest) << shape.open;

    EXPECT_FALSE(readFirstJsonValue("[" + deepest + "]").ok()) << shape.open;
  }
  EXPECT_TRUE(readFirstJsonValue(std::string(10000, '[') + std::string(10000, ']')).ok());
  EXPECT_FALSE(readFirstJsonValue(std::string(10001, '[') + std::string(10001, ']')).ok());
  // An unclosed deep prefix fails, whatever its depth.
  EXPECT_FALSE(readFirstJsonValue(std::string(100000, '[')).ok());
}

TEST(JsonReader, LongStringsSurviveWhole) {
  // Runs of plain bytes are copied in blocks; a repair in the middle of a
  // long run must neither lose nor duplicate bytes around it.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "abc\xC3\xA9\xE2\x82\xAC";
  const std::string json = "{\"s\":\"" + text + "\xFF" + text + "\\n\"}";
  const Result<JsonValue> r = readFirstJsonValue(json);
  ASSERT_TRUE(r.ok()) << r.error.text();
  const JsonValue* s = r.value.find("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->asString(), text + "\xEF\xBF\xBD" + text + "\n");
}

}  // namespace
}  // namespace quellmarch
