#include "cli/local_answers.h"

#include "auth/auth_errors.h"
#include "build_info.h"
#include "config/config.h"

namespace quellmarch {
namespace {

Response SuccessResponse(std::string command, JsonValue data) {
  Response response;
  response.OK = true;
  response.Data = std::move(data);
  response.Meta.Command = std::move(command);
  return response;
}

}  // namespace

void writeVersionLine(Writer& out) { out.Write(std::string(Version) + "\n"); }

Response versionResponse() {
  JsonValue data = JsonValue::MakeMap();
  data.Set("version", JsonValue::String(std::string(Version)));
  return SuccessResponse("quellmarch version", std::move(data));
}

Response configShowResponse(const EnvMap* env) {
  const Config config = LoadConfig(env);
  JsonValue data = JsonValue::MakeMap();
  data.Set("environment", JsonValue::String(config.Environment));
  data.Set("api_url", JsonValue::String(config.APIURL));
  data.Set("api_url_source", JsonValue::String(config.APIURLSource));
  data.Set("token_namespace", JsonValue::String(config.TokenNamespace));
  return SuccessResponse("quellmarch config show", std::move(data));
}

std::string authStatusReason(const Error& err) { return authFailureCode(err); }

Response authStatusResponse(const EnvMap* env, TokenStore* store) {
  const Config config = LoadConfig(env);
  bool authenticated = false;
  std::string reason;
  if (store == nullptr) {
    reason = "KEYCHAIN_ACCESS_DENIED";
  } else {
    const Result<std::string> loaded = store->Load(Context::Background());
    if (!loaded.ok()) {
      reason = authStatusReason(loaded.error);
    } else if (!tokenLooksUsable(loaded.value)) {
      reason = "TOKEN_EMPTY_OR_MALFORMED";
    } else {
      authenticated = true;
    }
  }
  JsonValue data = JsonValue::MakeRecord();
  data.Set("authenticated", JsonValue::Bool(authenticated));
  data.Set("environment", JsonValue::String(config.Environment));
  data.Set("token_namespace", JsonValue::String(config.TokenNamespace));
  if (!reason.empty()) data.Set("reason", JsonValue::String(reason));
  return SuccessResponse("quellmarch auth status", std::move(data));
}

}  // namespace quellmarch
