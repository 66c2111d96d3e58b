#include "diagnostics/doctor_probes.h"

#include <chrono>

#include "auth/auth_errors.h"
#include "config/url_rules.h"
#include "output/answer_decoder.h"

namespace quellmarch {
namespace {

constexpr auto kReachabilityDeadline = std::chrono::seconds(2);
constexpr auto kTokenCheckDeadline = std::chrono::seconds(5);

bool UsableServerURL(const std::string& url) { return !url.empty() && !validateProfileURL(url); }

bool RefusesToken(int status) { return status == 401 || status == 403; }

}  // namespace

std::string withoutTrailingSlashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

bool configInvalid(const Config& config) {
  if (config.APIURL.empty()) return true;
  if (config.Environment != "local" && config.Environment != "online") return true;
  if (config.TokenNamespace != "local" && config.TokenNamespace != "online") return true;
  return static_cast<bool>(validateProfileURL(config.APIURL));
}

bool doctorNetworkReachable(const Config& config, HttpDoer& client) {
  if (!UsableServerURL(config.APIURL)) return false;
  HttpRequest request;
  request.method = "HEAD";
  request.url = withoutTrailingSlashes(config.APIURL);
  request.context = Context::WithTimeout(Context::Background(), kReachabilityDeadline);
  // Any status line counts: the question is only whether the server answers.
  return client.Do(request).ok();
}

Error doctorValidateToken(const Config& config, const std::string& token, HttpDoer& client) {
  if (!tokenLooksUsable(token)) return ErrTokenEmptyOrMalformed;
  if (!UsableServerURL(config.APIURL)) return ErrConfigInvalid;

  HttpRequest request;
  request.method = "GET";
  request.url = withoutTrailingSlashes(config.APIURL) + "/api/cli/me";
  request.headers.emplace_back("Authorization", "Bearer " + token);
  request.context = Context::WithTimeout(Context::Background(), kTokenCheckDeadline);
  const Result<HttpResponse> answer = client.Do(request);
  if (!answer.ok()) return ErrNetworkUnreachable;

  const HttpResponse& response = answer.value;
  if (RefusesToken(response.status)) return ErrTokenInvalidOrExpired;
  // Only an explicit refusal counts against the token: a server failure or an
  // unreadable answer says nothing about it.
  if (response.bodyError) return {};
  const Result<Response> envelope = decodeAnswer(response.body);
  if (!envelope.ok() || !envelope.value.Error) return {};
  const std::string& code = envelope.value.Error->Code;
  if (code == "AUTH_REQUIRED" || code == "AUTH_EXPIRED") return ErrTokenInvalidOrExpired;
  return {};
}

}  // namespace quellmarch
