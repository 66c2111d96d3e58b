// Sending one request and reading what comes back, the same way for every
// path that talks to the server: no answer, or the HTTP status and what the
// caller's decoder made of the answer. The whole answer is held in memory
// while it is received and decoded; one too large for that is an answer the
// client could not read, never a crash.
#pragma once

#include <new>
#include <utility>

#include "base/result.h"
#include "http/http_doer.h"

namespace quellmarch {

/// What came back for a request: nothing (`answered` false), or the HTTP
/// status and the decoded answer (an error when it could not be read).
template <typename T>
struct ReceivedAnswer {
  bool answered = false;
  int status = 0;
  Result<T> decoded;
};

/// Sends `request` with `client` and hands the response to `decode`, which
/// gives a Result<T>. A body that was not read to its end is the answer's
/// error, and never reaches `decode`.
template <typename T, typename Decode>
ReceivedAnswer<T> receiveAnswer(HttpDoer& client, const HttpRequest& request, Decode decode) {
  ReceivedAnswer<T> received;
  try {
    Result<HttpResponse> answer = client.doRequest(request);
    if (!answer.ok()) return received;
    received.answered = true;
    received.status = answer.value.status;
    if (answer.value.bodyError.failed()) {
      received.decoded = std::move(answer.value.bodyError);
      return received;
    }
    received.decoded = decode(std::move(answer.value));
  } catch (const std::bad_alloc&) {
    received.answered = true;
    received.decoded = Error::make("answer too large to read");
  }
  return received;
}

}  // namespace quellmarch
