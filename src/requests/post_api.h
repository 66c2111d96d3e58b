// The one JSON POST of the sign-in endpoints. Its failures come back as an
// error record ready to be shown, never as a process-level error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/context.h"
#include "http/http_doer.h"
#include "json/json_value.h"
#include "output/envelope.h"

namespace quellmarch {

/// The failure of a sign-in request: the error record to show, none for
/// success.
class SignInFailure {
 public:
  SignInFailure() = default;
  SignInFailure(ErrorResponse record) : record_(std::move(record)) {}  // NOLINT: implicit, like a return value

  bool ok() const { return !record_.has_value(); }
  bool failed() const { return record_.has_value(); }
  const ErrorResponse& operator*() const { return *record_; }
  const ErrorResponse* operator->() const { return &*record_; }

 private:
  std::optional<ErrorResponse> record_;
};

/// Fills the caller's record from the answer's `data`; false when it does not fit.
using DataDecoder = std::function<bool(const JsonValue& data)>;

/// POSTs `body` (written as compact JSON, map keys sorted, "<", ">" and "&"
/// escaped) to `endpoint` under `ctx`, with `bearerToken` when not empty. On
/// success `dataOut` has been given the answer's data (unless it was missing
/// or null) and the result is empty; otherwise it is the failure: the
/// server's own error record, or one of the client's.
SignInFailure postApi(const Context& ctx, HttpDoer& client, const std::string& endpoint, const JsonValue& body,
                      const std::string& bearerToken, const DataDecoder& dataOut);

/// The failure every request of the sign-in gives once its deadline has passed.
SignInFailure signInTimedOut();

}  // namespace quellmarch
