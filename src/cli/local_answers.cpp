/*
 * Builds the answers that need no network: the version line and its envelope, the resolved
 * configuration, and whether a usable token is stored. Each is a success envelope, and the
 * configuration and status answers first load configuration from the given environment map.
 */
#include "cli/local_answers.h"

#include "auth/auth_errors.h"
#include "build_info.h"
#include "config/config.h"

namespace quellmarch {
// The bare version line, written without an envelope.
void writeVersionLine(Writer& out) { out.write(std::string(kVersion) + "\n"); }

Response versionResponse() {
  JsonValue data = JsonValue::makeMap();
  data.set("version", JsonValue::string(std::string(kVersion)));
  return successResponse("quellmarch version", std::move(data));
}

Response configShowResponse(const EnvMap* env) {
  const Config config = loadConfig(env);
  JsonValue data = JsonValue::makeMap();
  data.set("environment", JsonValue::string(config.environment));
  data.set("api_url", JsonValue::string(config.apiUrl));
  data.set("api_url_source", JsonValue::string(config.apiUrlSource));
  data.set("token_namespace", JsonValue::string(config.tokenNamespace));
  return successResponse("quellmarch config show", std::move(data));
}


Response authStatusResponse(const EnvMap* env, TokenStore* store) {
  const Config config = loadConfig(env);
  bool authenticated = false;
  std::string reason;
  // A null store gives KEYCHAIN_ACCESS_DENIED without any load, and the answer is still a success,
  // with authenticated false.
  if (store == nullptr) {
    reason = "KEYCHAIN_ACCESS_DENIED";
  } else {
    const Result<std::string> loaded = store->load(Context::background());
    if (!loaded.ok()) {
      reason = authFailureCode(loaded.error);
    } else if (!tokenLooksUsable(loaded.value)) {
      reason = "TOKEN_EMPTY_OR_MALFORMED";
    } else {
      authenticated = true;
    }
  }
  JsonValue data = JsonValue::makeRecord();
  data.set("authenticated", JsonValue::boolean(authenticated));
  data.set("environment", JsonValue::string(config.environment));
  data.set("token_namespace", JsonValue::string(config.tokenNamespace));
  // The reason key appears only when the stored token is not usable; an authenticated answer
  // carries none.
  if (!reason.empty()) data.set("reason", JsonValue::string(reason));
  return successResponse("quellmarch auth status", std::move(data));
}

}  // namespace quellmarch
