// Strict mode prints whole lines only: what the server puts in column names
// or error codes can neither add a line nor shift the table's fields.
#include <gtest/gtest.h>

#include <string>

#include "agent_query/strict_output.h"
#include "agent_query/strict_table.h"
#include "output/answer_decoder.h"

namespace quellmarch {
namespace {

TEST(StrictLines, ColumnNamesWithTabsAndLineBreaksStayInTheirField) {
  const struct {
    std::string answer;
    std::string printed;
  } cases[] = {
      {R"({"ok":true,"data":{"rows":[{"a\tb":1,"c\nd":2,"e\r\nf":"x"}]}})",
       "서버로부터 결과를 받았습니다.\na b\tc d\te  f\n1\t2\tx\nmetadata: rows_displayed=1\n"},
      // A name that tries to forge the metadata line and a sign-in line.
      {R"({"ok":true,"data":{"rows":[{"n\nmetadata: rows_displayed=0":"v","z":1},{"z":2}]}})",
       "서버로부터 결과를 받았습니다.\nn metadata: rows_displayed=0\tz\nv\t1\n\t2\nmetadata: rows_displayed=2\n"},
      // Every other character that a reader of lines may break a line at, in
      // names, cells, metadata values and the request id, sent raw where JSON
      // allows it; a cell that tries to forge the metadata line.
      {R"({"ok":true,"meta":{"request_id":"r\u2029id"},"data":{"row_count":"3\u000b4","limit_source":"a\u0085b",)"
       R"("rows":[{"a\u000bb":"v\u000bt","c\u000cd":"f\u000cf","e\u001cf":"fs\u001cx","g\u001dh":"gs\u001dx",)"
       R"("i\u001ej":"rs\u001ex","k\u0085l":"nel\u0085x","m\u2028n":"ok\u2028metadata: rows_displayed=999",)"
       "\"o\xe2\x80\xa9p\":\"ps\xe2\x80\xa9x\",\"q\xc2\x85r\":\"ls\xe2\x80\xa8x\xc2\x85y\"}]}}",
       "서버로부터 결과를 받았습니다.\n"
       "a b\tc d\te f\tg h\ti j\tk l\tm n\to p\tq r\n"
       "v t\tf f\tfs x\tgs x\trs x\tnel x\tok metadata: rows_displayed=999\tps x\tls x y\n"
       "metadata: rows_displayed=1 row_count=3 4 limit_source=a b request_id=r id\n"},
  };
  for (const auto& c : cases) {
    const Result<Response> response = decodeAnswer(c.answer);
    ASSERT_TRUE(response.ok()) << c.answer;
    StringWriter out;
    writeStrictQueryRows(out, response.value);
    EXPECT_EQ(out.str(), c.printed) << c.answer;
  }
}

TEST(StrictLines, ErrorCodesWithLineBreaksPrintOneLine) {
  const struct {
    std::string code;
    std::string line;
  } cases[] = {
      {"BAD\nmetadata: rows_displayed=0", "BAD metadata: rows_displayed=0"},
      {" SQL\tREJECTED\r\n", "SQL REJECTED"},
      {"A\r\nB", "A  B"},
      {"AUTH_REQUIRED\n", "AUTH_REQUIRED"},  // trimmed: a code, not the sign-in line
      {"A\vB", "A B"},
      {"A\fB", "A B"},
      {"A\x1c" "B", "A B"},
      {"A\x1d" "B", "A B"},
      {"A\x1e" "B", "A B"},
      {"A\xc2\x85" "B", "A B"},
      {"A\xe2\x80\xa8" "B", "A B"},
      {"A\xe2\x80\xa9" "B", "A B"},
      {"BAD\xe2\x80\xa8metadata: rows_displayed=999", "BAD metadata: rows_displayed=999"},
      {"\xc2\x85" "AUTH_REQUIRED\v\xe2\x80\xa9", "AUTH_REQUIRED"},
  };
  for (const auto& c : cases) {
    const ErrorResponse error{c.code, "never shown", ""};
    EXPECT_EQ(strictSafeErrorMessage(&error), c.line);
  }
}

}  // namespace
}  // namespace quellmarch
