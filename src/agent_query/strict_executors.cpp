#include "agent_query/strict_executors.h"

#include <memory>
#include <new>

#include "agent_query/agent_output_file.h"
#include "agent_query/agent_query_options.h"
#include "config/config.h"
#include "json/json_reader.h"
#include "output/answer_decoder.h"
#include "platform/unicode_text.h"
#include "requests/request_body.h"

namespace quellmarch {
namespace {

constexpr const char* kAPIURLRequired = "QUELLMARCH_API_URL is required.";
constexpr const char* kEncodeFailed = "Failed to encode CLI request.";
constexpr const char* kBuildFailed = "Failed to build CLI request.";
constexpr const char* kCallFailed = "Failed to call Quellmarch CLI API.";
constexpr const char* kInvalidAnswer = "Invalid response from Quellmarch CLI API.";
constexpr const char* kOutputFileFailed = "Failed to write agent output file.";
constexpr const char* kTableNamesRequired = "Schema table names are required.";
constexpr const char* kPayloadRequired = "SQL payload is required.";

constexpr const char* kSchemaCatalogPath = "/api/cli/schema/catalog";
constexpr const char* kSchemaTablesPath = "/api/cli/schema/tables";
constexpr const char* kQuerySQLPath = "/api/cli/query/sql";

bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The answer must be exactly one JSON value: text after it means the body is
/// not what the server meant to send, so nothing of it is trusted.
/// The decoded answer refers to `body` rather than to a copy of it.
Result<Response> DecodeWholeAnswer(const std::shared_ptr<const std::string>& body) {
  std::size_t end = 0;
  Result<JsonValue> first = readFirstJsonValue(body, &end);
  if (!first.ok()) return first.error;
  for (std::size_t i = end; i < body->size(); ++i) {
    if (!IsJsonWhiteSpace((*body)[i])) return Error::New("text after the JSON value");
  }
  return decodeAnswerValue(std::move(first.value));
}

/// What came back for the request: nothing (`answered` false), or the HTTP
/// status, the raw body and the envelope decoded from it (an error when the
/// body could not be read or is not one envelope).
struct StrictAnswer {
  bool answered = false;
  int status = 0;
  std::shared_ptr<const std::string> raw;
  Result<Response> envelope;
};

StrictAnswer ReceiveAnswer(HttpDoer& client, const HttpRequest& request) {
  StrictAnswer received;
  // The whole answer is held in memory while it is received and decoded; one
  // too large for that is an answer the client could not read.
  try {
    Result<HttpResponse> answer = client.Do(request);
    if (!answer.ok()) return received;
    received.answered = true;
    HttpResponse& response = answer.value;
    received.status = response.status;
    if (response.bodyError) {
      received.envelope = response.bodyError;
      return received;
    }
    received.raw = std::make_shared<const std::string>(std::move(response.body));
    received.envelope = DecodeWholeAnswer(received.raw);
  } catch (const std::bad_alloc&) {
    received.answered = true;
    received.envelope = Error::New("answer too large to read");
  }
  return received;
}

int Fail(Writer& out, std::string_view line) {
  writeStrictLine(out, line);
  return 1;
}

/// Schema answers are never printed: they go to the output file when one was
/// asked for, and only the confirmation line is shown.
StrictSuccessCallback SchemaOutput(Writer& out, const std::string& outputFile) {
  return [&out, &outputFile](const Response&, std::string_view raw) {
    if (!outputFile.empty() && writeAgentOutputFile(outputFile, raw)) return Fail(out, kOutputFileFailed);
    writeStrictLine(out, kStrictSchemaConfirmed);
    return 0;
  };
}

StrictSuccessCallback QueryOutput(Writer& out, const std::string& outputFile) {
  return [&out, &outputFile](const Response& response, std::string_view raw) {
    if (outputFile.empty()) {
      writeStrictQueryRows(out, response);
      return 0;
    }
    if (writeAgentOutputFile(outputFile, raw)) return Fail(out, kOutputFileFailed);
    writeStrictLine(out, kStrictResultReceived);
    writeStrictQueryMetadata(out, response, 0);
    return 0;
  };
}

}  // namespace

int executeStrictAuthenticated(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                               const std::string& method, const std::string& path, const QueryValues* values,
                               const JsonValue* body, const StrictSuccessCallback& onOK) {
  const Config config = LoadConfig(env);
  if (config.APIURL.empty()) return Fail(out, kAPIURLRequired);

  // Which token problem it was is not shown: every one means "sign in first".
  const Result<std::string> token = loadAccessToken(env, store);
  if (!token.ok() || token.value.empty()) {
    const ErrorResponse signIn{"AUTH_REQUIRED", "", ""};
    return Fail(out, strictSafeErrorMessage(&signIn));
  }

  HttpRequest request;
  request.method = method;
  request.url = buildEndpoint(config.APIURL, path, values);
  if (!endpointParses(request.url)) return Fail(out, kBuildFailed);
  request.headers.emplace_back("Authorization", "Bearer " + token.value);
  if (body != nullptr) {
    if (!encodeRequestBody(*body, request.body)) return Fail(out, kEncodeFailed);
    request.headers.emplace_back("Content-Type", "application/json");
  }

  const StrictAnswer answer = ReceiveAnswer(client, request);
  if (!answer.answered) return Fail(out, kCallFailed);
  if (!answer.envelope.ok()) return Fail(out, kInvalidAnswer);
  const Response& decoded = answer.envelope.value;
  if (answer.status >= 400 || !decoded.OK) {
    return Fail(out, strictSafeErrorMessage(decoded.Error ? &*decoded.Error : nullptr));
  }
  return onOK(decoded, *answer.raw);
}

int executeStrictSchemaCatalog(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                               const std::string& outputFile) {
  return executeStrictAuthenticated(out, env, store, client, "GET", kSchemaCatalogPath, nullptr, nullptr,
                                    SchemaOutput(out, outputFile));
}

int executeStrictSchemaDescribe(Writer& out, const Args& args, const EnvMap* env, TokenStore* store,
                                HttpDoer& client, const std::string& outputFile) {
  const std::string tables = schemaDescribeTablesFromArgs(args);
  if (tables.empty()) return Fail(out, kTableNamesRequired);
  // The list goes to the server whole; splitting and judging names is its job.
  const QueryValues values{{"names", {tables}}};
  return executeStrictAuthenticated(out, env, store, client, "GET", kSchemaTablesPath, &values, nullptr,
                                    SchemaOutput(out, outputFile));
}

int executeStrictQuerySQL(Writer& out, const std::string& sqlB64, const EnvMap* env, TokenStore* store,
                          HttpDoer& client, const std::string& outputFile) {
  if (TrimWhiteSpace(sqlB64).empty()) return Fail(out, kPayloadRequired);
  JsonValue body = JsonValue::MakeRecord();
  body.Set("sql_b64", JsonValue::String(sqlB64));
  return executeStrictAuthenticated(out, env, store, client, "POST", kQuerySQLPath, nullptr, &body,
                                    QueryOutput(out, outputFile));
}

}  // namespace quellmarch
