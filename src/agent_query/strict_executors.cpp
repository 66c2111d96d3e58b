#include "agent_query/strict_executors.h"

#include <memory>

#include "agent_query/agent_output_file.h"
#include "agent_query/agent_query_options.h"
#include "agent_query/strict_table.h"
#include "config/config.h"
#include "json/json_reader.h"
#include "output/answer_decoder.h"
#include "platform/unicode_text.h"
#include "requests/api_request.h"
#include "requests/received_answer.h"

namespace quellmarch {
namespace {

constexpr const char* kApiUrlRequired = "QUELLMARCH_API_URL is required.";
constexpr const char* kEncodeFailed = "Failed to encode CLI request.";
constexpr const char* kBuildFailed = "Failed to build CLI request.";
constexpr const char* kCallFailed = "Failed to call Quellmarch CLI API.";
constexpr const char* kInvalidAnswer = "Invalid response from Quellmarch CLI API.";
constexpr const char* kOutputFileFailed = "Failed to write agent output file.";
constexpr const char* kTableNamesRequired = "Schema table names are required.";
constexpr const char* kPayloadRequired = "SQL payload is required.";

constexpr const char* kSchemaCatalogPath = "/api/cli/schema/catalog";
constexpr const char* kSchemaTablesPath = "/api/cli/schema/tables";
constexpr const char* kQuerySqlPath = "/api/cli/query/sql";

/// The answer must be exactly one JSON value: text after it means the body is
/// not what the server meant to send, so nothing of it is trusted.
/// The decoded answer refers to `body` rather than to a copy of it.
Result<Response> decodeWholeAnswer(const std::shared_ptr<const std::string>& body) {
  Result<JsonValue> whole = readWholeJsonValue(body);
  if (!whole.ok()) return whole.error;
  return decodeAnswerValue(std::move(whole.value));
}

int fail(Writer& out, std::string_view line) {
  writeStrictLine(out, line);
  return 1;
}

/// Schema answers are never printed: they go to the output file when one was
/// asked for, and only the confirmation line is shown.
StrictSuccessCallback schemaOutput(Writer& out, const std::string& outputFile) {
  return [&out, &outputFile](const Response&, std::string_view raw) {
    if (!outputFile.empty() && writeAgentOutputFile(outputFile, raw).failed()) return fail(out, kOutputFileFailed);
    writeStrictLine(out, kStrictSchemaConfirmed);
    return 0;
  };
}

StrictSuccessCallback queryOutput(Writer& out, const std::string& outputFile) {
  return [&out, &outputFile](const Response& response, std::string_view raw) {
    if (outputFile.empty()) {
      writeStrictQueryRows(out, response);
      return 0;
    }
    if (writeAgentOutputFile(outputFile, raw).failed()) return fail(out, kOutputFileFailed);
    writeStrictLine(out, kStrictResultReceived);
    writeStrictQueryMetadata(out, response, 0);
    return 0;
  };
}

}  // namespace

int executeStrictAuthenticated(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                               const std::string& method, const std::string& path, const QueryValues* values,
                               const JsonValue* body, const StrictSuccessCallback& onOk) {
  const Config config = loadConfig(env);
  if (config.apiUrl.empty()) return fail(out, kApiUrlRequired);

  // Which token problem it was is not shown: every one means "sign in first".
  const Result<std::string> token = loadAccessToken(env, store);
  if (!token.ok() || token.value.empty()) {
    const ErrorResponse signIn{"AUTH_REQUIRED", "", ""};
    return fail(out, strictSafeErrorMessage(&signIn));
  }

  HttpRequest request;
  switch (prepareApiRequest({method, buildEndpoint(config.apiUrl, path, values), token.value, body}, request)) {
    case RequestFault::kNone: break;
    case RequestFault::kUnbuildableUrl: return fail(out, kBuildFailed);
    case RequestFault::kUnencodableBody: return fail(out, kEncodeFailed);
  }

  // The raw body is kept beside the envelope: the agent output file gets it.
  std::shared_ptr<const std::string> raw;
  const ReceivedAnswer<Response> answer =
      receiveAnswer<Response>(client, request, [&raw](HttpResponse&& response) -> Result<Response> {
        raw = std::make_shared<const std::string>(std::move(response.body));
        return decodeWholeAnswer(raw);
      });
  if (!answer.answered) return fail(out, kCallFailed);
  if (!answer.decoded.ok()) return fail(out, kInvalidAnswer);
  const Response& decoded = answer.decoded.value;
  if (answer.status >= 400 || !decoded.ok) {
    return fail(out, strictSafeErrorMessage(decoded.error ? &*decoded.error : nullptr));
  }
  return onOk(decoded, *raw);
}

int executeStrictSchemaCatalog(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                               const std::string& outputFile) {
  return executeStrictAuthenticated(out, env, store, client, "GET", kSchemaCatalogPath, nullptr, nullptr,
                                    schemaOutput(out, outputFile));
}

int executeStrictSchemaDescribe(Writer& out, const Args& args, const EnvMap* env, TokenStore* store,
                                HttpDoer& client, const std::string& outputFile) {
  const std::string tables = schemaDescribeTablesFromArgs(args);
  if (tables.empty()) return fail(out, kTableNamesRequired);
  // The list goes to the server whole; splitting and judging names is its job.
  const QueryValues values{{"names", {tables}}};
  return executeStrictAuthenticated(out, env, store, client, "GET", kSchemaTablesPath, &values, nullptr,
                                    schemaOutput(out, outputFile));
}

int executeStrictQuerySql(Writer& out, const std::string& sqlB64, const EnvMap* env, TokenStore* store,
                          HttpDoer& client, const std::string& outputFile) {
  if (trimWhiteSpace(sqlB64).empty()) return fail(out, kPayloadRequired);
  JsonValue body = JsonValue::makeRecord();
  body.set("sql_b64", JsonValue::string(sqlB64));
  return executeStrictAuthenticated(out, env, store, client, "POST", kQuerySqlPath, nullptr, &body,
                                    queryOutput(out, outputFile));
}

}  // namespace quellmarch
