#include "requests/request_path.h"

#include "auth/auth_errors.h"
#include "config/url_rules.h"
#include "output/answer_decoder.h"
#include "requests/api_request.h"
#include "requests/received_answer.h"

namespace quellmarch {
namespace {

constexpr const char* kAccessTokenVariable = "QUELLMARCH_ACCESS_TOKEN";

/// Writes a failure found by the client itself and gives its exit status.
int answerLocalFailure(Writer& out, const std::string& command, std::string code, std::string message) {
  writeResponse(out, failureResponse(command, std::move(code), std::move(message)));
  return 1;
}

}  // namespace

bool overrideMapGivesToken(const EnvMap* env) {
  if (env == nullptr) return false;
  const auto given = env->find(kAccessTokenVariable);
  return given != env->end() && !given->second.empty();
}

bool storedTokenWithheld(const EnvMap* env, const Config& config) {
  return !overrideMapGivesToken(env) && config.apiUrlSource == "env-api-url" && config.tokenNamespace == "online" &&
         validateProfileUrlForEnvironment("online", config.apiUrl).failed();
}

Result<std::string> loadAccessToken(const EnvMap* env, TokenStore* store) {
  // A token handed over in the override map decides alone: it is the
  // caller's explicit choice, so neither the store nor the URL rule applies.
  if (overrideMapGivesToken(env)) {
    const std::string& given = env->at(kAccessTokenVariable);
    if (!tokenLooksUsable(given)) return kErrTokenEmptyOrMalformed;
    return given;
  }
  if (store == nullptr) return kErrTokenNotFound;
  // The stored online token never goes to a server named by the environment
  // unless that server passes the online URL rule.
  if (storedTokenWithheld(env, loadConfig(env))) return kErrTokenWithheldForUntrustedUrl;
  Result<std::string> loaded = store->load(Context::background());
  if (!loaded.ok()) return loaded.error;
  if (!tokenLooksUsable(loaded.value)) return kErrTokenEmptyOrMalformed;
  return loaded.value;
}

Result<Response> decodeHttpAnswer(HttpResponse&& response) {
  return decodeAnswer(std::make_shared<const std::string>(std::move(response.body)));
}

int executeAuthenticatedGet(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                            const std::string& command, const std::string& path, const QueryValues* values,
                            const std::string& requestName) {
  const Config config = loadConfig(env);
  if (config.apiUrl.empty()) {
    return answerLocalFailure(out, command, "SERVER_ERROR", "QUELLMARCH_API_URL is required.");
  }
  // Every reason for not having a token gets the same answer; the cause is
  // never shown.
  const Result<std::string> token = loadAccessToken(env, store);
  if (!token.ok() || token.value.empty()) {
    return answerLocalFailure(out, command, "AUTH_REQUIRED", "Authentication is required.");
  }

  HttpRequest request;
  if (prepareApiRequest({"GET", buildEndpoint(config.apiUrl, path, values), token.value}, request) !=
      RequestFault::kNone) {
    return answerLocalFailure(out, command, "SERVER_ERROR", "Failed to build CLI " + requestName + " request.");
  }

  ReceivedAnswer<Response> answer = receiveAnswer<Response>(
      client, request, [](HttpResponse&& response) { return decodeHttpAnswer(std::move(response)); });
  if (!answer.answered) {
    return answerLocalFailure(out, command, "NETWORK_UNREACHABLE", "Quellmarch API is not reachable.");
  }
  if (!answer.decoded.ok()) {
    return answerLocalFailure(out, command, "SERVER_ERROR", "Invalid response from Quellmarch CLI API.");
  }
  // The server's envelope is written as it came, failures included.
  writeResponse(out, answer.decoded.value);
  return answer.status >= 400 || !answer.decoded.value.ok ? 1 : 0;
}

}  // namespace quellmarch
