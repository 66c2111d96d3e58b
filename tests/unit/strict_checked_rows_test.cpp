// Rows read straight from the answer's text print the same bytes as the rows
// opened, one by one or into values all through: each case is printed in
// every form against one expected text. The cases are the ones where reading
// the text could go its own way: names compared by their bytes with the row
// before, strings decoded and flattened, numbers printed as sent, values
// stepped over.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent_query/strict_output.h"
#include "agent_query/strict_table.h"
#include "output/answer_decoder.h"
#include "support/open_every_level.h"

namespace quellmarch {
namespace {

const std::string kReceived = "서버로부터 결과를 받았습니다.\n";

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
  test::openEveryLevel(asValues.value.data);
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
       // cut and overlong UTF-8 beside valid text and raw line separators;
       // breaks sent as \u escapes, and the characters beside them that
       // stay; breaks of one, two and three bytes on either side of each
       // 8-byte word, one after another and at the end.
       R"({"ok":true,"data":{"rows":[{"s":"q\" b\\ s\/ bs\b ff\f n\n r\r t\t e\u00e9 ls\u2028"},)"
       R"({"s":"pair\ud83d\ude00 high\ud83dx low\ude00 mixed\ud83d\u0041 end"},)"
       "{\"s\":\"bad\xff cut\xe2\x82 over\xc0\xaf ok\xed\x95\x9c\xea\xb8\x80 sep\xe2\x80\xa8 end\"},"
       R"({"s":"u\u0009tab\u000aline\u000dcr"},)"
       R"({"s":"1234567\t9abcdef\n123456789abcde\r\r123456789\tx\n"},)"
       R"({"s":"vt\u000b ff\u000c fs\u001c gs\u001d rs\u001e nel\u0085 ls\u2028 ps\u2029 )"
       R"(us\u001f esc\u001b c1\u0086 nbsp\u00a0 dash\u2014 lre\u202a fsi\u2068"},)"
       "{\"s\":\"1234567\xc2\x85" "9abcde\xe2\x80\xa9" "x\xe2\x80\xa8\xe2\x80\xa8\xc2\x85\xc2\x85" "123456\xe2\x80\xa9\"},"
       "{\"s\":\"\xed\x95\x9c\xea\xb8\x80 \xed\x95\x9c\xea\xb8\x80\xc2\x85\xed\x95\x9c\xea\xb8\x80 \xed\x95\x9c\xea\xb8\x80\"},"
       R"({"s":"plain ascii text that is long enough for several words of scanning"}]}})",
       "s\n"
       "q\" b\\ s/ bs\x08 ff  n  r  t  e\xc3\xa9 ls \n"
       "pair\xf0\x9f\x98\x80 high\xef\xbf\xbdx low\xef\xbf\xbd mixed\xef\xbf\xbd"
       "A end\n"
       "bad\xef\xbf\xbd cut\xef\xbf\xbd\xef\xbf\xbd over\xef\xbf\xbd\xef\xbf\xbd ok\xed\x95\x9c\xea\xb8\x80 sep  end\n"
       "u tab line cr\n"
       "1234567 9abcdef 123456789abcde  123456789 x \n"
       "vt  ff  fs  gs  rs  nel  ls  ps  "
       "us\x1f esc\x1b c1\xc2\x86 nbsp\xc2\xa0 dash\xe2\x80\x94 lre\xe2\x80\xaa fsi\xe2\x81\xa8\n"
       "1234567 9abcde x    123456 \n"
       "\xed\x95\x9c\xea\xb8\x80 \xed\x95\x9c\xea\xb8\x80 \xed\x95\x9c\xea\xb8\x80 \xed\x95\x9c\xea\xb8\x80\n"
       "plain ascii text that is long enough for several words of scanning\n"
       "metadata: rows_displayed=9\n"});
}

TEST(StrictCheckedRows, NumbersLaidOutFromTheirTextOrTheirDouble) {
  // Up to 15 significant digits, well inside the range of normal doubles,
  // a number is laid out from the digits sent, exponent forms included;
  // beyond that from its double (where the digits may differ: 4.9e-324 is
  // the subnormal 5e-324), and integers beyond 2^53 keep the digits sent.
  const struct {
    const char* sent;
    const char* cell;
  } numbers[] = {
      {"-12.50", "-12.5"},
      {"100.000", "100"},
      {"0.000100", "0.0001"},
      {"-0.0", "-0"},
      {"-0e5", "-0"},
      {"0e0", "0"},
      {"123456.5", "123456.5"},
      {"999999.5", "999999.5"},
      {"1234567.5", "1.2345675e+06"},
      {"0.00009", "9e-05"},
      {"0.000099999", "9.9999e-05"},
      {"1.234567890123456", "1.234567890123456"},
      {"0.1234567890123456789", "0.12345678901234568"},
      {"100000.0000000000001", "100000"},
      {"1.0000000000000001", "1"},
      {"9007199254740993.0", "9.007199254740992e+15"},
      {"5E-1", "0.5"},
      {"1.5e-7", "1.5e-07"},
      {"-3.25E2", "-325"},
      {"12.5E-3", "0.0125"},
      {"0.00012e-2", "1.2e-06"},
      {"1E0005", "100000"},
      {"9.99e5", "999000"},
      {"123456789012345e10", "1.23456789012345e+24"},
      {"1e300", "1e+300"},
      {"1e-300", "1e-300"},
      {"1e301", "1e+301"},
      {"4.9e-324", "5e-324"},
      {"2.2250738585072014e-308", "2.2250738585072014e-308"},
      {"123456789", "1.23456789e+08"},
      {"123456789012345", "1.23456789012345e+14"},
      {"1000000000000000", "1e+15"},
      {"9007199254740992", "9.007199254740992e+15"},
      {"9007199254740993", "9007199254740993"},
      {"-9007199254740993", "-9007199254740993"},
      {"10000000000000000000000", "10000000000000000000000"},
      // Past the largest double, an integer still keeps its digits.
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890",
       "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890"},
  };
  std::string rows, printed = "n\n";
  for (const auto& n : numbers) {
    rows += std::string(rows.empty() ? "" : ",") + R"({"n":)" + n.sent + "}";
    printed += std::string(n.cell) + "\n";
  }
  expectEveryForm({"numbers", R"({"ok":true,"data":{"rows":[)" + rows + "]}}",
                   printed + "metadata: rows_displayed=" + std::to_string(std::size(numbers)) + "\n"});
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
