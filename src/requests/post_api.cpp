#include "requests/post_api.h"

#include <new>

#include "base/url_reference.h"
#include "json/json_reader.h"
#include "json/record_fields.h"
#include "requests/request_body.h"

namespace quellmarch {
namespace {

/// The server's answer on the sign-in endpoints. `data` stays undecoded
/// until the answer has passed its checks.
struct ApiEnvelope {
  bool ok = false;
  JsonValue data;
  quellmarch::Meta meta;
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

/// What came back for the request: nothing (`answered` false), or the HTTP
/// status and the envelope read from the body (`readable` false when the body
/// is not one).
struct ReceivedEnvelope {
  bool answered = false;
  bool readable = false;
  int status = 0;
  ApiEnvelope envelope;
};

ReceivedEnvelope receiveEnvelope(HttpDoer& client, const HttpRequest& request) {
  ReceivedEnvelope received;
  // The whole answer is held in memory while it is received and decoded; one
  // too large for that is an answer the client could not read.
  try {
    Result<HttpResponse> sent = client.doRequest(request);
    if (!sent.ok()) return received;
    received.answered = true;
    received.status = sent.value.status;
    if (sent.value.bodyError.failed()) return received;
    Result<JsonValue> answer = readFirstJsonValue(sent.value.body);
    received.readable = answer.ok() && decodeEnvelope(answer.value, &received.envelope);
  } catch (const std::bad_alloc&) {
    received.answered = true;
    received.readable = false;
  }
  return received;
}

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

std::string signInEndpoint(const std::string& apiURL, const char* path) {
  std::string endpoint = apiURL;
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  return endpoint + path;
}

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
  const ReceivedEnvelope received = ctx.done() ? ReceivedEnvelope{} : receiveEnvelope(client, request);
  if (!received.answered) {
    // Whether the sign-in timed out is the context's to say: the send error
    // may name only the broken connection the deadline caused.
    if (ctx.err().is(kErrDeadlineExceeded)) return signInTimedOut();
    return clientFailure("NETWORK_UNREACHABLE", "Quellmarch API is not reachable.");
  }
  if (!received.readable) return clientFailure("SERVER_ERROR", "Invalid response from Quellmarch CLI API.");
  const ApiEnvelope& envelope = received.envelope;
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
