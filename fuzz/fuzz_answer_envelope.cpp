// Server answers through the reader and the envelope writer. Whatever the
// server sends, a decoded answer must come out as one line of valid UTF-8
// JSON that reads back to the same envelope: reading that line and writing it
// again gives the same bytes. The reader has two forms, one that copies the
// value's text and one that keeps the body it was given, and both keep
// objects and arrays as checked text, written straight from that text; they
// must agree byte for byte with each other and with the values opened level
// by level to the bottom, written as values (where opening them all is quick:
// it costs the depth times the size). The bare reader and writer are
// held to the same rules on any JSON value, also in the form that escapes
// HTML characters.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "output/answer_decoder.h"
#include "output/envelope.h"

#include "require.h"
#include "support/open_every_level.h"
#include "support/valid_utf8.h"

using namespace quellmarch;
using quellmarch::fuzz::require;
using quellmarch::test::openEveryLevel;
using quellmarch::test::openingEveryLevelIsQuick;

namespace {

std::shared_ptr<const std::string> shared(std::string_view text) {
  return std::make_shared<const std::string>(text);
}

/// One line: valid UTF-8, no control character but the final line feed.
void requireOneCleanLine(const std::string& line) {
  require(!line.empty() && line.back() == '\n');
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    require(static_cast<unsigned char>(line[i]) >= 0x20);
  }
  require(test::isValidUtf8(line));
}

/// The envelope line of `body` by both reader forms and by the opened
/// values; empty when it is not an answer (which all must agree on).
std::string envelopeLine(std::string_view body) {
  Result<Response> built = decodeAnswer(body);
  Result<Response> checked = decodeAnswer(shared(body));
  Result<Response> opened = decodeAnswer(body);
  require(built.ok() == checked.ok());
  require(built.ok() == opened.ok());
  if (!built.ok()) return {};
  const std::string line = formatResponse(built.value);
  require(formatResponse(checked.value) == line);
  if (openingEveryLevelIsQuick(body)) {
    openEveryLevel(opened.value.data);
    require(opened.value.data.checkedText() == nullptr || opened.value.data.kind() == JsonValue::Kind::kNull);
    require(formatResponse(opened.value) == line);
  }
  return line;
}

void checkEnvelope(std::string_view body) {
  const std::string line = envelopeLine(body);
  if (line.empty()) return;
  requireOneCleanLine(line);

  // The reader takes the whole line but its line feed as one value.
  std::size_t end = 0;
  require(readFirstJsonValue(line, &end).ok());
  require(end == line.size() - 1);
  require(envelopeLine(line) == line);
}

/// The value written, or empty text when the reader refuses it.
std::string writtenValue(const Result<JsonValue>& value, JsonStyle style = {}) {
  std::string written;
  if (value.ok()) appendJson(written, value.value, style);
  return written;
}

void checkValue(std::string_view text) {
  std::size_t builtEnd = 0, checkedEnd = 0;
  const Result<JsonValue> built = readFirstJsonValue(text, &builtEnd);
  const Result<JsonValue> checked = readFirstJsonValue(shared(text), &checkedEnd);
  require(built.ok() == checked.ok());
  if (!built.ok()) return;
  require(builtEnd == checkedEnd);
  const std::string written = writtenValue(built);
  require(writtenValue(checked) == written);
  require(test::isValidUtf8(written));
  // The profile's form, which also escapes <, > and &.
  constexpr JsonStyle kHtml{.escapeHtml = true};
  const std::string writtenHtml = writtenValue(checked, kHtml);
  if (openingEveryLevelIsQuick(text)) {
    openEveryLevel(checked.value);
    require(writtenValue(checked) == written);
    require(writtenValue(checked, kHtml) == writtenHtml);
  }

  std::size_t end = 0;
  require(writtenValue(readFirstJsonValue(written, &end)) == written);
  require(end == written.size());
  require(writtenValue(readFirstJsonValue(shared(written))) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  checkEnvelope(body);
  checkValue(body);
  return 0;
}
