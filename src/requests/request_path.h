// The one request path of every read made for the signed-in user: choose the
// token, send one GET with it as a bearer token, write the server's envelope.
#pragma once

#include <string>

#include "auth/token_store.h"
#include "base/result.h"
#include "config/config.h"
#include "config/env_lookup.h"
#include "http/http_doer.h"
#include "output/envelope.h"
#include "output/writer.h"
#include "requests/request_path_endpoint.h"

namespace quellmarch {

/// The access token for a request (override-map token, or the stored one
/// unless it is withheld from an untrusted URL).
Result<std::string> loadAccessToken(const EnvMap* env, TokenStore* store);

/// True when the override map hands over a token of its own; the store then
/// plays no part in choosing the token.
bool overrideMapGivesToken(const EnvMap* env);

/// True when a request would withhold the stored online token from the
/// server of `config` (loadConfig of the same `env`): no token from the
/// override map, and a URL from QUELLMARCH_API_URL that fails the online URL
/// rule.
bool storedTokenWithheld(const EnvMap* env, const Config& config);

/// GET `path` with `values`, writing the server's envelope or a local failure.
int executeAuthenticatedGet(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                            const std::string& command, const std::string& path, const QueryValues* values,
                            const std::string& requestName);

/// The server's envelope in an HTTP answer, taking the body over so the
/// decoded data can refer to it instead of to a copy (answers may run to many
/// megabytes).
Result<Response> decodeHttpAnswer(HttpResponse&& response);

}  // namespace quellmarch
