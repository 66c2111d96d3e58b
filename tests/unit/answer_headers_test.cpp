/*
 * Checks how the answer header reader joins folded lines. Each line after the status line is fed
 * in order. A line starting with a space or tab joins the header value before it, trimmed and with
 * one space between. A folded line that comes before any header is dropped.
 */
#include "http/answer_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellmarch {
namespace {

// Every line, status line included, goes to one reader in order, because a folded line depends on
// the line read just before it.
HttpHeaders headersOf(const std::vector<std::string>& lines) {
  AnswerHeaderReader reader;
  for (const std::string& line : lines) reader.read(line);
  return reader.headers();
}

TEST(AnswerHeaderReader, AFoldedLineJoinsTheValueBeforeItWithOneSpace) {
  const struct {
    std::string name;
    std::vector<std::string> lines;
    HttpHeaders want;
  } cases[] = {
      {"after a value", {"HTTP/1.1 200 OK\r\n", "Transfer-Encoding: chunked\r\n", "\t, gzip \r\n"},
       {{"Transfer-Encoding", "chunked , gzip"}}},
      {"after an empty value", {"HTTP/1.1 200 OK\r\n", "X-Note:\r\n", "  folded\r\n", " again\r\n"},
       {{"X-Note", "folded again"}}},
      {"before any header", {"HTTP/1.1 200 OK\r\n", " stray\r\n", "A: 1\r\n"}, {{"A", "1"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(headersOf(c.lines), c.want) << c.name;
  }
}

}  // namespace
}  // namespace quellmarch
