#include "requests/post_api.h"

#include <new>

#include "base/url_reference.h"
#include "json/json_reader.h"
#include "json/record_fields.h"
#include "requests/received_answer.h"
#include "requests/request_body.h"

namespace quellmarch {
namespace {

/// The server's answer on the sign-in endpoints. `data` stays undecoded
/// until the answer has passed its checks.
struct ApiEnvelope {
  bool ok = false;
  JsonValue data;
  Meta meta;
  std::optional<ErrorResponse> error;
};

bool decodeMeta(const JsonValue& value, Meta* meta) {
  return decodeRecordFields(value, {{"command", &meta->command},
                                    {"truncated", &meta->truncated},
                                    {"request_id", &meta->requestID}});
}

bool decodeError(const JsonValue& value, std::optional<ErrorResponse>* error) {
  if (value.isNull()) {
    error->reset();
    return true;
  }
  // A repeated member fills the record it found, as a reused target would.
  if (!value.isObject()) return false;
  if (!*error) error->emplace();
  ErrorResponse& record = **error;
  return decodeRecordFields(value, {{"code", &record.code},
                                    {"message", &record.message},
                                    {"next_action", &record.nextAction}});
}

bool decodeEnvelope(const JsonValue& value, ApiEnvelope* envelope) {
  return decodeRecordFields(
      value, {{"ok", &envelope->ok},
              {"data", &envelope->data},
              {"meta", NestedFieldDecoder([envelope](const JsonValue& v) { return decodeMeta(v, &envelope->meta); })},
              {"error", NestedFieldDecoder([envelope](const JsonValue& v) { return decodeError(v, &envelope->error); })}});
}

ErrorResponse clientFailure(const char* code, const char* message) { return ErrorResponse{code, message, {}}; }

/// Fills the caller's record from `data`; false when it does not fit, or when
/// memory ran out copying its texts.
bool fillRecord(const DataDecoder& dataOut, const JsonValue& data) {
  try {
    return dataOut(data);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

SignInFailure signInTimedOut() { return clientFailure("AUTH_EXPIRED", "CLI authorization timed out."); }

SignInFailure postAPI(const Context& ctx, HttpDoer& client, const std::string& endpoint, const JsonValue& body,
                      const std::string& bearerToken, const DataDecoder& dataOut) {
  HttpRequest request;
  request.method = "POST";
  if (!encodeRequestBody(body, request.body)) {
    return clientFailure("SERVER_ERROR", "Failed to encode CLI API request.");
  }
  if (!parseUrlReference(endpoint).ok()) {
    return clientFailure("SERVER_ERROR", "Failed to build CLI API request.");
  }
  request.url = endpoint;
  request.context = ctx;
  request.headers.emplace_back("Content-Type", "application/json");
  if (!bearerToken.empty()) request.headers.emplace_back("Authorization", "Bearer " + bearerToken);

  // A context that has already ended sends nothing: the send fails at once.
  const ReceivedAnswer<ApiEnvelope> received =
      ctx.done() ? ReceivedAnswer<ApiEnvelope>{}
                 : receiveAnswer<ApiEnvelope>(client, request, [](HttpResponse&& response) -> Result<ApiEnvelope> {
                     const Result<JsonValue> answer = readFirstJsonValue(response.body);
                     ApiEnvelope envelope;
                     if (!answer.ok() || !decodeEnvelope(answer.value, &envelope)) {
                       return Error::make("not an envelope");
                     }
                     return envelope;
                   });
  if (!received.answered) {
    // Whether the sign-in timed out is the context's to say: the send error
    // may name only the broken connection the deadline caused.
    if (ctx.err().is(kErrDeadlineExceeded)) return signInTimedOut();
    return clientFailure("NETWORK_UNREACHABLE", "Quellmarch API is not reachable.");
  }
  if (!received.decoded.ok()) return clientFailure("SERVER_ERROR", "Invalid response from Quellmarch CLI API.");
  const ApiEnvelope& envelope = received.decoded.value;
  if (received.status >= 400 || !envelope.ok) {
    if (envelope.error) return *envelope.error;
    return clientFailure("SERVER_ERROR", "Quellmarch CLI API returned an error.");
  }
  if (!envelope.data.isNull() && !fillRecord(dataOut, envelope.data)) {
    return clientFailure("SERVER_ERROR", "Invalid data from Quellmarch CLI API.");
  }
  return SignInFailure();
}

}  // namespace quellmarch
