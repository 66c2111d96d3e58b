// The writer of checked text puts small objects in order within the line,
// lists large ones first, and remembers the order of names that repeat from
// row to row. Each way must give the bytes the values would.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/written_json.h"

namespace quellmarch {
namespace {

std::string writtenFromText(const std::string& json, JsonStyle style = {}) {
  const Result<JsonValue> r = readFirstJsonValue(json);
  EXPECT_TRUE(r.ok()) << r.error.text();
  EXPECT_NE(r.value.checkedText(), nullptr);
  return written(r.value, style);
}

/// The same text as a document whose reader recorded no container and says
/// so, as for text beyond 4 GiB: the writer then measures each object by a
/// bounded scan. (Past the room for records of middling size, the reader
/// still records every large object; CheckedWriterDeepNesting holds it to that.)
std::string writtenWithoutRecords(const std::string& json) {
  auto document = std::make_shared<CheckedDocument>();
  document->text = std::make_shared<const std::string>(json);
  document->allRecorded = false;
  return written(JsonValue::checked(CheckedJson{document, 0, json.size()}));
}

TEST(CheckedWriter, LargeObjectsAreWrittenInOrderWithAndWithoutRecords) {
  const std::string big(70000, 'x');
  // A large object holding small ones, a duplicate and a name with an escape.
  const std::string json = R"([{"z":")" + big + R"(","m":{"d":1,"c":[{"y":2,"x":3}]},"\u0061":"\u00e9","m":0},)" +
                           R"({"b":1,"a":2}])";
  const std::string expected = "[{\"a\":\"\xC3\xA9\",\"m\":0,\"z\":\"" + big + R"("},{"a":2,"b":1}])";
  EXPECT_EQ(writtenFromText(json), expected);
  EXPECT_EQ(writtenWithoutRecords(json), expected);
  // Members of a large object that are small objects themselves.
  const std::string nested = R"({"z":")" + big + R"(","m":{"d":1,"c":[{"y":2,"x":3}]}})";
  const std::string nestedExpected = R"({"m":{"c":[{"x":3,"y":2}],"d":1},"z":")" + big + R"("})";
  EXPECT_EQ(writtenFromText(nested), nestedExpected);
  EXPECT_EQ(writtenWithoutRecords(nested), nestedExpected);
}

TEST(CheckedWriter, RowsRepeatingTheirNamesAreEachPutInOrder) {
  const struct {
    const char* json;
    const char* written;
  } cases[] = {
      // The same names row after row, then a duplicate, then one name more.
      {R"([{"b":1,"a":2},{"b":3,"a":4},{"b":5,"a":6,"a":7},{"b":8,"a":9,"c":0}])",
       R"([{"a":2,"b":1},{"a":4,"b":3},{"a":7,"b":5},{"a":9,"b":8,"c":0}])"},
      // Names alike in their first eight bytes: the rest decides, row by row.
      {R"([{"aaaaaaaaB":1,"aaaaaaaaA":2,"0":0},{"aaaaaaaaA":1,"aaaaaaaaB":2,"0":0}])",
       R"([{"0":0,"aaaaaaaaA":2,"aaaaaaaaB":1},{"0":0,"aaaaaaaaA":1,"aaaaaaaaB":2}])"},
      {R"([{"bbbbbbbbX":1,"aaaaaaaaY":2},{"bbbbbbbbA":3,"aaaaaaaaZ":4}])",
       R"([{"aaaaaaaaY":2,"bbbbbbbbX":1},{"aaaaaaaaZ":4,"bbbbbbbbA":3}])"},
      // A name that only decodes to a repeated one.
      {R"([{"b":1,"a":2},{"b":1,"\u0061":2,"a":3}])", R"([{"a":2,"b":1},{"a":3,"b":1}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(writtenFromText(c.json), c.written) << c.json;
}

TEST(CheckedWriter, StringsEndingNearTheEndOfTheTextAreWrittenWhole) {
  // Short texts are read byte by byte at their end, long ones a block at a time.
  const struct {
    std::string json;
    std::string written;
  } cases[] = {
      {"[\"\\u00e9\"]", "[\"\xC3\xA9\"]"},
      {"[\"a\xFF\"]", "[\"a\xEF\xBF\xBD\"]"},
      {"[\"\xE2\x80\xA8\"]", R"(["\u2028"])"},
      {"[\"\\ud83d\\ude00\"]", "[\"\xF0\x9F\x98\x80\"]"},
      {"[\"\\ud83d\\u0041\"]", "[\"\xEF\xBF\xBD" "A\"]"},
      {"[\"0123456789abcde\\/\"]", R"(["0123456789abcde/"])"},
      {"[\"0123456789abcdef\xC3\xA9\"]", "[\"0123456789abcdef\xC3\xA9\"]"},
      {"[\"" + std::string(40, 'k') + "\\u0000" + std::string(15, 'k') + "\"]",
       "[\"" + std::string(40, 'k') + "\\u0000" + std::string(15, 'k') + "\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(writtenFromText(c.json), c.written) << c.json;
  EXPECT_EQ(writtenFromText(R"(["<\u003e&"])", JsonStyle{.escapeHtml = true}), R"(["\u003c\u003e\u0026"])");
}

}  // namespace
}  // namespace quellmarch
