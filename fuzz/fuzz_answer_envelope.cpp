// Server answers through the reader and the envelope writer. Whatever the
// server sends, a decoded answer must come out as one line of valid UTF-8
// JSON that reads back to the same envelope: reading that line and writing it
// again gives the same bytes. The bare reader and writer are held to the same
// round trip on any JSON value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/answer_reader.h"
#include "output/envelope.h"
#include "output/json_writer.h"
#include "platform/utf8.h"

using namespace quellmarch;

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

/// One line: valid UTF-8, no control character but the final line feed.
void requireOneCleanLine(const std::string& line) {
  require(!line.empty() && line.back() == '\n');
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    require(static_cast<unsigned char>(line[i]) >= 0x20);
  }
  require(utf8::IsValid(line));
}

void checkEnvelope(std::string_view body) {
  Result<Response> decoded = decodeAnswer(body);
  if (!decoded.ok()) return;
  const std::string line = formatResponse(decoded.value);
  requireOneCleanLine(line);

  // The reader takes the whole line but its line feed as one value.
  std::size_t end = 0;
  require(readFirstJsonValue(line, &end).ok());
  require(end == line.size() - 1);

  Result<Response> again = decodeAnswer(line);
  require(again.ok());
  require(formatResponse(again.value) == line);
}

void checkValue(std::string_view text) {
  Result<JsonValue> value = readFirstJsonValue(text);
  if (!value.ok()) return;
  std::string written;
  AppendJson(written, value.value);
  require(utf8::IsValid(written));

  std::size_t end = 0;
  Result<JsonValue> again = readFirstJsonValue(written, &end);
  require(again.ok());
  require(end == written.size());
  std::string rewritten;
  AppendJson(rewritten, again.value);
  require(rewritten == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  checkEnvelope(body);
  checkValue(body);
  return 0;
}
