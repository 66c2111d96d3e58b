// Rows read straight from the answer's text print the same bytes as the rows
// opened, one by one or into values all through: each case is printed in
// every form against one expected text. The cases are the ones where reading the text could go its
// own way: names compared by their bytes with the row before, strings
// decoded and flattened, numbers printed as sent, values stepped over.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent_query/strict_output.h"
#include "output/answer_decoder.h"

namespace quellmarch {
namespace {

const std::string kReceived = "서버로부터 결과를 받았습니다.\n";

/// Opens every level of `root`, so that nothing of it is left as text.
void openEveryLevel(const JsonValue& root) {
  std::vector<const JsonValue*> pending{&root};
  while (!pending.empty()) {
    const JsonValue& value = *pending.back();
    pending.pop_back();
    if (value.kind() == JsonValue::Kind::kArray) {
      for (const JsonValue& item : value.items()) pending.push_back(&item);
    } else if (value.kind() == JsonValue::Kind::kObject) {
      for (const JsonMember& member : value.members()) pending.push_back(&member.value);
    } else if (value.kind() == JsonValue::Kind::kString) {
      (void)value.asString();
    } else if (value.kind() == JsonValue::Kind::kNumber) {
      (void)value.asNumber();
    }
  }
}

struct Case {
  std::string name;
  std::string answer;
  std::string printed;  ///< after the confirmation line
};

/// Prints `c` with the rows as the answer's text, as that text opened one
/// level (each row still text), and opened into values all through.
void expectEveryForm(const Case& c) {
  SCOPED_TRACE(c.name);
  const auto print = [](const Response& response) {
    StringWriter out;
    writeStrictQueryRows(out, response);
    return out.str();
  };
  // As the request path hands it over.
  const Result<Response> asText = decodeAnswer(std::make_shared<const std::string>(c.answer));
  ASSERT_TRUE(asText.ok());
  const JsonValue* rows = asText.value.data.find("rows");
  ASSERT_NE(rows, nullptr);
  ASSERT_NE(rows->checkedText(), nullptr);
  EXPECT_EQ(print(asText.value), kReceived + c.printed);

  const Result<Response> rowsAsText = decodeAnswer(c.answer);
  ASSERT_TRUE(rowsAsText.ok());
  const JsonValue::Array& items = rowsAsText.value.data.find("rows")->items();
  ASSERT_FALSE(items.empty());
  ASSERT_NE(items.back().checkedText(), nullptr);
  EXPECT_EQ(print(rowsAsText.value), kReceived + c.printed);

  const Result<Response> asValues = decodeAnswer(c.answer);
  ASSERT_TRUE(asValues.ok());
  openEveryLevel(asValues.value.data);
  EXPECT_EQ(print(asValues.value), kReceived + c.printed);
}

TEST(StrictCheckedRows, NamesThatRepeatMoveOrChangeFromRowToRow) {
  // Rows that drop, add and reorder names; a name spelled with an escape
  // where the row before had it plain; names that begin alike or hold
  // escaped quotes and backslashes; a name twice in one row (the last wins).
  expectEveryForm({"names",
                   R"({"ok":true,"data":{"rows":[{"a":1,"b":2},{"a":3},{"a":4,"b":5,"c":6},{"c":7,"a":8},)"
                   R"({"b":9,"b":10},{"\u0062":11,"ab":12},{"a":13,"a\"b":14,"a\\":15},)"
                   R"({"a\\":16,"a\"b":17,"a":18}]}})",
                   "a\ta\"b\ta\\\tab\tb\tc\n"
                   "1\t\t\t\t2\t\n"
                   "3\t\t\t\t\t\n"
                   "4\t\t\t\t5\t6\n"
                   "8\t\t\t\t\t7\n"
                   "\t\t\t\t10\t\n"
                   "\t\t\t12\t11\t\n"
                   "13\t14\t15\t\t\t\n"
                   "18\t17\t16\t\t\t\n"
                   "metadata: rows_displayed=8\n"});
}

TEST(StrictCheckedRows, StringsDecodedRepairedAndFlattened) {
  expectEveryForm(
      {"strings",
       // Every escape; surrogate pairs, lone and broken ones; raw invalid,
       // cut and overlong UTF-8 beside valid text and a raw U+2028; breaks
       // sent as \u escapes; breaks on either side of each 8-byte word.
       R"({"ok":true,"data":{"rows":[{"s":"q\" b\\ s\/ bs\b ff\f n\n r\r t\t e\u00e9 ls\u2028"},)"
       R"({"s":"pair\ud83d\ude00 high\ud83dx low\ude00 mixed\ud83d\u0041 end"},)"
       "{\"s\":\"bad\xff cut\xe2\x82 over\xc0\xaf ok\xed\x95\x9c\xea\xb8\x80 sep\xe2\x80\xa8 end\"},"
       R"({"s":"u\u0009tab\u000aline\u000dcr"},)"
       R"({"s":"1234567\t9abcdef\n123456789abcde\r\r123456789\tx\n"},)"
       R"({"s":"plain ascii text that is long enough for several words of scanning"}]}})",
       "s\n"
       "q\" b\\ s/ bs\x08 ff\x0c n  r  t  e\xc3\xa9 ls\xe2\x80\xa8\n"
       "pair\xf0\x9f\x98\x80 high\xef\xbf\xbdx low\xef\xbf\xbd mixed\xef\xbf\xbd"
       "A end\n"
       "bad\xef\xbf\xbd cut\xef\xbf\xbd\xef\xbf\xbd over\xef\xbf\xbd\xef\xbf\xbd ok\xed\x95\x9c\xea\xb8\x80 sep\xe2\x80\xa8 end\n"
       "u tab line cr\n"
       "1234567 9abcdef 123456789abcde  123456789 x \n"
       "plain ascii text that is long enough for several words of scanning\n"
       "metadata: rows_displayed=6\n"});
}

TEST(StrictCheckedRows, NumbersAsSentOrThroughTheirDouble) {
  // As sent less trailing zeros while short and near 1; otherwise the
  // shortest digits of the double, and integers beyond 2^53 as sent.
  expectEveryForm({"numbers",
                   R"({"ok":true,"data":{"rows":[{"n":-12.50},{"n":100.000},{"n":0.000100},{"n":-0.0},)"
                   R"({"n":123456.5},{"n":1234567.5},{"n":0.00009},{"n":1.234567890123456},)"
                   R"({"n":0.1234567890123456789},{"n":5E-1},{"n":9007199254740993},{"n":-9007199254740993},)"
                   R"({"n":123456789},{"n":0.0009999},{"n":-0.00010},{"n":999999.999999999}]}})",
                   "n\n-12.5\n100\n0.0001\n-0\n123456.5\n1.2345675e+06\n9e-05\n1.234567890123456\n"
                   "0.12345678901234568\n0.5\n9007199254740993\n-9007199254740993\n1.23456789e+08\n0.0009999\n"
                   "-0.0001\n999999.999999999\nmetadata: rows_displayed=16\n"});
}

TEST(StrictCheckedRows, ValuesSteppedOverWhateverTheyHold) {
  // Large containers (which the reader records) as hidden members, as cells
  // and as elements that are not rows; strings holding brackets, quotes and
  // backslashes; blanks of every kind between the parts.
  const std::string big = R"({"k":")" + std::string(140, 'x') + R"(","s":"}]\"{[","l":[1,2,{"m":"]"}]})";
  std::string notRows = "[";
  for (int i = 0; i < 40; ++i) notRows += i == 0 ? R"("}{")" : R"(,"}{")";
  notRows += "]";
  expectEveryForm({"skips",
                   "{\"ok\":true,\"data\":{\"rows\":[ \r\n\t" + notRows + " ,\n{ \"api_key\" : " + big +
                       " ,\t\"v\" : \"after\\\"}\" , \"nested\" : " + big +
                       R"( , "secret_note":"x\"}\\" , "w":true }
,{"api_key":"k","v":null,"nested":[],"w":false})"
                       "\r\n ] } }",
                   "nested\tv\tw\n[nested]\tafter\"}\ttrue\n[nested]\t\tfalse\nmetadata: rows_displayed=2\n"});
}

}  // namespace
}  // namespace quellmarch
