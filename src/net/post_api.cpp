/*
 * Sends one JSON POST to a sign-in endpoint and reduces every outcome to either no value (success)
 * or an ErrorResponse. postAPI encodes the body, checks the URL, adds a bearer header when a token
 * is given, and sends through the HttpDoer. It then reads the first JSON value of the answer into
 * an ApiEnvelope and only after that hands `data` to the caller's decoder. Local failures are
 * built by clientFailure, while an error record the server sent is returned as it came.
 */
#include "net/post_api.h"

#include <boost/url/parse.hpp>

#include "net/answer_reader.h"
#include "net/record_fields.h"
#include "net/request_body.h"

namespace quellmarch {
namespace {

/// The server's answer on the sign-in endpoints. `data` stays undecoded
/// until the answer has passed its checks.
struct ApiEnvelope {
  bool OK = false;
  JsonValue Data;
  quellmarch::Meta Meta;
  std::optional<ErrorResponse> Error;
};

bool decodeMeta(const JsonValue& value, Meta* meta) {
  return decodeRecordFields(value, {{"command", &meta->Command},
                                    {"truncated", &meta->Truncated},
                                    {"request_id", &meta->RequestID}});
}

// A null value clears the record and still counts as decoded; any other non-object fails.
bool decodeError(const JsonValue& value, std::optional<ErrorResponse>* error) {
  if (value.isNull()) {
    error->reset();
    return true;
  }
  // A repeated member fills the record it found, as a reused target would.
  if (!value.isObject()) return false;
  // The record is created only once an object is seen, so a wrong-typed error never leaves an
  // empty record behind.
  if (!*error) error->emplace();
  ErrorResponse& record = **error;
  return decodeRecordFields(value, {{"code", &record.Code},
                                    {"message", &record.Message},
                                    {"next_action", &record.NextAction}});
}

// Meta and error go through their own decoders, so each applies its nested member rules; data is
// stored without checks.
bool decodeEnvelope(const JsonValue& value, ApiEnvelope* envelope) {
  return decodeRecordFields(
      value, {{"ok", &envelope->OK},
              {"data", &envelope->Data},
              {"meta", NestedFieldDecoder([envelope](const JsonValue& v) { return decodeMeta(v, &envelope->Meta); })},
              {"error", NestedFieldDecoder([envelope](const JsonValue& v) { return decodeError(v, &envelope->Error); })}});
}

// Client-side failures carry an empty next action.
ErrorResponse clientFailure(const char* code, const char* message) { return ErrorResponse{code, message, {}}; }

}  // namespace

ErrorResponse signInTimedOut() { return clientFailure("AUTH_EXPIRED", "CLI authorization timed out."); }

// Trailing slashes are stripped before the path is appended, so "x//" with "/y" gives "x/y".
std::string signInEndpoint(const std::string& apiURL, const char* path) {
  std::string endpoint = apiURL;
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  return endpoint + path;
}

std::optional<ErrorResponse> postAPI(const Context& ctx, HttpDoer& client, const std::string& endpoint,
                                     const JsonValue& body, const std::string& bearerToken,
                                     const DataDecoder& dataOut) {
  HttpRequest request;
  request.method = "POST";
  if (!encodeRequestBody(body, request.body)) {
    return clientFailure("SERVER_ERROR", "Failed to encode CLI API request.");
  }
  // An endpoint that is not a valid URI reference is rejected before anything is sent.
  if (!boost::urls::parse_uri_reference(endpoint)) {
    return clientFailure("SERVER_ERROR", "Failed to build CLI API request.");
  }
  request.url = endpoint;
  request.context = ctx;
  request.headers.emplace_back("Content-Type", "application/json");
  // An empty token sends no Authorization header at all.
  if (!bearerToken.empty()) request.headers.emplace_back("Authorization", "Bearer " + bearerToken);

  // A context that has already ended sends nothing: the send fails at once.
  Result<HttpResponse> sent = ctx.Err() ? Result<HttpResponse>(ctx.Err()) : client.Do(request);
  if (!sent.ok()) {
    // Whether the sign-in timed out is the context's to say: the send error
    // may name only the broken connection the deadline caused.
    if (ctx.Err().Is(ErrDeadlineExceeded)) return signInTimedOut();
    return clientFailure("NETWORK_UNREACHABLE", "Quellmarch API is not reachable.");
  }
  const HttpResponse& response = sent.value;

  ApiEnvelope envelope;
  // A transport error while reading the body counts as an unreadable answer; only the first JSON
  // value of the body is read.
  Result<JsonValue> answer =
      response.bodyError ? Result<JsonValue>(response.bodyError) : readFirstJsonValue(response.body);
  // Decoding comes before the status check, so an error status without a valid envelope is
  // reported as an invalid response, not as the server's error.
  if (!answer.ok() || !decodeEnvelope(answer.value, &envelope)) {
    return clientFailure("SERVER_ERROR", "Invalid response from Quellmarch CLI API.");
  }
  // An HTTP error status or ok false both fail; the server's own error record wins when it sent
  // one.
  if (response.status >= 400 || !envelope.OK) {
    if (envelope.Error) return *envelope.Error;
    return clientFailure("SERVER_ERROR", "Quellmarch CLI API returned an error.");
  }
  // A null or absent data skips the caller's decoder; a decoder rejection becomes a local
  // SERVER_ERROR.
  if (!envelope.Data.isNull() && !dataOut(envelope.Data)) {
    return clientFailure("SERVER_ERROR", "Invalid data from Quellmarch CLI API.");
  }
  return std::nullopt;
}

}  // namespace quellmarch
