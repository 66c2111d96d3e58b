/*
 * Holds the doctor's configuration check and its two network probes. Both probes return early,
 * without any request, when the API URL fails validateProfileUrl. doctorValidateToken reduces each
 * outcome to one of the auth error constants, or to no error.
 */
#include "diagnostics/doctor_probes.h"

#include <chrono>

#include "auth/auth_errors.h"
#include "config/url_rules.h"
#include "output/answer_decoder.h"
#include "requests/request_path.h"

namespace quellmarch {
namespace {

constexpr auto kReachabilityDeadline = std::chrono::seconds(2);
constexpr auto kTokenCheckDeadline = std::chrono::seconds(5);

bool usableServerUrl(const std::string& url) { return !url.empty() && validateProfileUrl(url).ok(); }

// Only these two statuses are read as the server refusing the credentials.
bool refusesToken(int status) { return status == 401 || status == 403; }

}  // namespace

// Either environment or token namespace outside "local" and "online" is enough to make the
// configuration invalid.
bool configInvalid(const Config& config) {
  if (config.apiUrl.empty()) return true;
  if (!validEnvironment(config.environment) || !validEnvironment(config.tokenNamespace)) return true;
  return validateProfileUrl(config.apiUrl).failed();
}

// Sends no Authorization header, so reachability is known without exposing the token.
bool doctorNetworkReachable(const Config& config, HttpDoer& client) {
  if (!usableServerUrl(config.apiUrl)) return false;
  HttpRequest request;
  request.method = "HEAD";
  request.url = trimTrailingSlashes(config.apiUrl);
  request.context = Context::withTimeout(Context::background(), kReachabilityDeadline);
  // Any status line counts: the question is only whether the server answers.
  return client.doRequest(request).ok();
}

Error doctorValidateToken(const Config& config, const std::string& token, HttpDoer& client) {
  if (!tokenLooksUsable(token)) return kErrTokenEmptyOrMalformed;
  if (!usableServerUrl(config.apiUrl)) return kErrConfigInvalid;

  HttpRequest request;
  request.method = "GET";
  request.url = buildEndpoint(config.apiUrl, "/api/cli/me", nullptr);
  request.headers.emplace_back("Authorization", "Bearer " + token);
  request.context = Context::withTimeout(Context::background(), kTokenCheckDeadline);
  const Result<HttpResponse> answer = client.doRequest(request);
  // A transport failure, including the 5 s deadline running out, is reported as unreachable rather
  // than as a bad token.
  if (!answer.ok()) return kErrNetworkUnreachable;

  const HttpResponse& response = answer.value;
  if (refusesToken(response.status)) return kErrTokenInvalidOrExpired;
  // Only an explicit refusal counts against the token: a server failure or an
  // unreadable answer says nothing about it.
  if (response.bodyError.failed()) return {};
  const Result<Response> envelope = decodeAnswer(response.body);
  // A body that is not an envelope, or one with no error, leaves the token unrefused.
  if (!envelope.ok() || !envelope.value.error) return {};
  const std::string& code = envelope.value.error->code;
  // Checked whatever the status, so a 500 whose envelope says AUTH_EXPIRED still counts against
  // the token.
  if (code == "AUTH_REQUIRED" || code == "AUTH_EXPIRED") return kErrTokenInvalidOrExpired;
  return {};
}

}  // namespace quellmarch
