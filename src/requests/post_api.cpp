#include "requests/post_api.h"

#include <new>

#include "output/answer_decoder.h"
#include "requests/api_request.h"
#include "requests/received_answer.h"

namespace quellmarch {
namespace {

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

SignInFailure postApi(const Context& ctx, HttpDoer& client, const std::string& endpoint, const JsonValue& body,
                      const std::string& bearerToken, const DataDecoder& dataOut) {
  HttpRequest request;
  switch (prepareApiRequest(
      {"POST", endpoint, bearerToken, &body, ctx, UrlCheck::kParses, HeaderOrder::kContentTypeFirst}, request)) {
    case RequestFault::kNone: break;
    case RequestFault::kUnbuildableUrl: return clientFailure("SERVER_ERROR", "Failed to build CLI API request.");
    case RequestFault::kUnencodableBody: return clientFailure("SERVER_ERROR", "Failed to encode CLI API request.");
  }

  // A context that has already ended sends nothing: the send fails at once.
  // The answer's data stays undecoded until the answer has passed its checks.
  const ReceivedAnswer<Response> received =
      ctx.done() ? ReceivedAnswer<Response>{}
                 : receiveAnswer<Response>(client, request, [](HttpResponse&& response) {
                     return decodeEnvelope(response.body, kSignInEnvelope);
                   });
  if (!received.answered) {
    // Whether the sign-in timed out is the context's to say: the send error
    // may name only the broken connection the deadline caused.
    if (ctx.err().is(kErrDeadlineExceeded)) return signInTimedOut();
    return clientFailure("NETWORK_UNREACHABLE", "Quellmarch API is not reachable.");
  }
  if (!received.decoded.ok()) return clientFailure("SERVER_ERROR", "Invalid response from Quellmarch CLI API.");
  const Response& envelope = received.decoded.value;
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
