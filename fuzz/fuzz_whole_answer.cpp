// The whole-answer reader of the strict Agent Query commands, and the
// executor around it. An answer is taken only when it is one JSON value with
// nothing but JSON white space (space, tab, line feed, carriage return) after
// it, which both reader forms agree on; text after the value is refused with
// an error naming its first character; what is taken is the value the
// first-value reader gives. Through the executor, whatever the server
// answers, each write is one line, a body that is not one value is only ever
// the line of an invalid answer, a failed answer is one line, and a schema
// answer is never shown.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "agent_query/strict_executors.h"
#include "agent_query/strict_output.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "output/answer_decoder.h"

#include "require.h"
#include "support/valid_utf8.h"

using namespace quellmarch;
using quellmarch::fuzz::require;

namespace {

constexpr int kStatuses[] = {200, 200, 201, 400, 401, 404, 500};
constexpr std::string_view kInvalidAnswer = "Invalid response from Quellmarch CLI API.\n";

/// Keeps every write apart.
class LineRecorder final : public Writer {
 public:
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

class OneAnswer final : public HttpDoer {
 public:
  OneAnswer(int status, std::string_view body) {
    answer_.status = status;
    answer_.body = body;
  }
  Result<HttpResponse> doRequest(const HttpRequest&) override {
    ++requests;
    return answer_;
  }
  int requests = 0;

 private:
  HttpResponse answer_;
};

std::string written(const JsonValue& value) {
  std::string text;
  appendJson(text, value);
  return text;
}

void requireOneLine(std::string_view line) {
  require(!line.empty() && line.find('\n') == line.size() - 1);
  require(line.find('\r') == std::string_view::npos);
  require(test::isValidUtf8(line));
}

/// Checks the readers on `body`; gives the value taken, when one is.
Result<JsonValue> checkReaders(std::string_view body) {
  std::size_t end = 0;
  const Result<JsonValue> first = readFirstJsonValue(body, &end);
  const bool onlyWhiteSpaceAfter =
      first.ok() && body.substr(end).find_first_not_of(std::string_view(" \t\n\r")) == std::string_view::npos;
  Result<JsonValue> whole = readWholeJsonValue(body);
  const Result<JsonValue> kept = readWholeJsonValue(std::make_shared<const std::string>(body));
  require(whole.ok() == (first.ok() && onlyWhiteSpaceAfter));
  require(kept.ok() == whole.ok());
  if (whole.ok()) {
    const std::string value = written(first.value);
    require(written(whole.value) == value);
    require(written(kept.value) == value);
    return whole;
  }
  const std::string& text = whole.error.text();
  require(kept.error.text() == text);
  if (!first.ok()) {
    require(text == first.error.text());
  } else {
    require(text.starts_with("invalid character '") && text.ends_with("' after top-level value"));
  }
  return whole;
}

void checkExecutors(int status, std::string_view body, const Result<JsonValue>& whole) {
  const EnvMap env = {{"QUELLMARCH_API_URL", "http://api.test"}, {"QUELLMARCH_ACCESS_TOKEN", "qmt_token"}};
  LineRecorder query;
  LineRecorder schema;
  OneAnswer queryServer(status, body);
  OneAnswer schemaServer(status, body);
  const int queryExit = executeStrictQuerySql(query, "U0VMRUNUIDE=", &env, nullptr, queryServer, "");
  const int schemaExit = executeStrictSchemaCatalog(schema, &env, nullptr, schemaServer, "");
  require(queryServer.requests == 1 && schemaServer.requests == 1);
  for (const std::string& line : query.writes) requireOneLine(line);
  for (const std::string& line : schema.writes) requireOneLine(line);

  std::string failure;
  if (!whole.ok()) {
    failure = kInvalidAnswer;
  } else if (const Result<Response> decoded = decodeAnswerValue(whole.value); !decoded.ok()) {
    failure = kInvalidAnswer;
  } else if (status >= 400 || !decoded.value.ok) {
    failure = strictSafeErrorMessage(decoded.value.error ? &*decoded.value.error : nullptr) + "\n";
  }
  if (!failure.empty()) {
    require(queryExit == 1 && query.writes == std::vector<std::string>{failure});
    require(schemaExit == 1 && schema.writes == std::vector<std::string>{failure});
    return;
  }
  require(schemaExit == 0 && schema.writes == std::vector<std::string>{std::string(kStrictSchemaConfirmed) + "\n"});
  require(queryExit == 0 && query.writes.size() >= 2);
  require(query.writes.back().starts_with("metadata: rows_displayed="));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The whole input is the body, so that any JSON text is an answer as it
  // stands; its length picks the status.
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const Result<JsonValue> whole = checkReaders(body);
  checkExecutors(kStatuses[size % std::size(kStatuses)], body, whole);
  return 0;
}
