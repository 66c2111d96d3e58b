// Server answers through the strict Agent Query printer. Whatever the answer
// holds, the user sees whole lines only, whatever splits them into lines:
// each write is one line, the table's lines all have the same number of
// fields, no sensitive column shows, the last line is the metadata line with
// the number of rows, and a failure is one line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "agent_query/strict_output.h"
#include "agent_query/strict_rows.h"
#include "agent_query/strict_table.h"
#include "output/answer_decoder.h"

#include "require.h"
#include "support/open_every_level.h"
#include "support/valid_utf8.h"

using namespace quellmarch;
using quellmarch::fuzz::require;
using quellmarch::test::openEveryLevel;
using quellmarch::test::openingEveryLevelIsQuick;

namespace {

/// Keeps every write apart.
class LineRecorder final : public Writer {
 public:
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

/// What readers of lines may take for a line end, besides the line feed:
/// carriage return, vertical tab, form feed, U+001C to U+001E, U+0085,
/// U+2028 and U+2029.
constexpr std::string_view kOtherLineBreaks[] = {"\r",           "\v",           "\f",          "\x1c",
                                                 "\x1d",         "\x1e",         "\xc2\x85",    "\xe2\x80\xa8",
                                                 "\xe2\x80\xa9"};

/// One line: a single line feed at the end, no other line break, valid UTF-8.
void requireOneLine(std::string_view line) {
  require(!line.empty() && line.back() == '\n');
  require(line.find('\n') == line.size() - 1);
  require(test::isValidUtf8(line));
  // In valid UTF-8 a match of a break's bytes is that break.
  for (std::string_view lineBreak : kOtherLineBreaks) require(line.find(lineBreak) == std::string_view::npos);
}

std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

/// The lines printed for `response`, checked.
std::vector<std::string> checkRows(const Response& response) {
  LineRecorder out;
  writeStrictQueryRows(out, response);
  const std::vector<std::string>& lines = out.writes;
  require(lines.size() >= 2);
  for (const std::string& line : lines) requireOneLine(line);

  std::size_t rows = 0;
  StrictRowReader().readAll(response, [&rows](const StrictRow&, const std::vector<StrictRowMember>&) { ++rows; });
  const std::string metadata = "metadata: rows_displayed=" + std::to_string(rows);
  require(lines.back().compare(0, metadata.size(), metadata) == 0);
  if (rows == 0 || lines.size() == 2) return lines;  // no table

  // Confirmation, header, one line per row, metadata.
  require(lines.size() == rows + 3);
  const std::string header = lines[1].substr(0, lines[1].size() - 1);
  const std::vector<std::string_view> columns = splitTabs(header);
  for (std::string_view column : columns) require(!isStrictSensitiveColumn(column));
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    require(splitTabs(std::string_view(lines[i]).substr(0, lines[i].size() - 1)).size() == columns.size());
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  // The program reads answers as checked text opened on demand; the form that
  // copies the text, and the answer with every level opened into values,
  // must print the same.
  const Result<Response> decoded = decodeAnswer(std::make_shared<const std::string>(body));
  const Result<Response> built = decodeAnswer(body);
  require(decoded.ok() == built.ok());
  if (!decoded.ok()) return 0;
  const std::vector<std::string> lines = checkRows(decoded.value);
  require(checkRows(built.value) == lines);
  if (openingEveryLevelIsQuick(body)) {  // it costs the depth times the size
    openEveryLevel(built.value.data);
    require(checkRows(built.value) == lines);
  }
  const Response& response = decoded.value;
  requireOneLine(strictSafeErrorMessage(response.error ? &*response.error : nullptr) + "\n");
  return 0;
}
