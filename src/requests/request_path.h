// The one request path of every read made for the signed-in user: choose the
// token, send one GET with it as a bearer token, write the server's envelope.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "auth/token_store.h"
#include "base/result.h"
#include "config/config.h"
#include "config/env_lookup.h"
#include "http/http_doer.h"
#include "output/envelope.h"
#include "output/writer.h"

namespace quellmarch {

/// Query values: key -> values; encoded with keys in ascending byte order.
using QueryValues = std::map<std::string, std::vector<std::string>>;

/// The access token for a request (override-map token, or the stored one
/// unless it is withheld from an untrusted URL).
Result<std::string> loadAccessToken(const EnvMap* env, TokenStore* store);

/// True when the stored online token must not go to the configured server: a
/// URL from QUELLMARCH_API_URL that fails the online URL rule.
bool storedTokenWithheldFromEnvOverride(const Config& config);

/// True when the override map hands over a token of its own; the store then
/// plays no part in choosing the token.
bool overrideMapGivesToken(const EnvMap* env);

/// True when a request would withhold the stored token from the server of
/// `config` (loadConfig of the same `env`): no token from the override map,
/// and the URL rule above refuses the server.
bool storedTokenWithheld(const EnvMap* env, const Config& config);

/// GET `path` with `values`, writing the server's envelope or a local failure.
int executeAuthenticatedGet(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                            const std::string& command, const std::string& path, const QueryValues* values,
                            const std::string& requestName);

// Building request URLs; shared by every caller that talks to the server.

/// `url` with every trailing "/" removed.
std::string trimTrailingSlashes(std::string_view url);

/// The query text: keys in ascending byte order, one key=value pair per value
/// joined by "&", every byte but ASCII letters, digits and "-_.~" as %XX
/// (upper-case hex), a blank as "+". Empty when there are no values.
std::string encodeQuery(const QueryValues& values);

/// The API URL without its trailing slashes, then `path` unchanged, then "?"
/// and the encoded query when `values` holds at least one key.
std::string buildEndpoint(std::string_view apiURL, std::string_view path, const QueryValues* values);

/// True when `url` parses (parseUrlReference) and has a scheme. A URL taken
/// unchanged from the environment may not, e.g. with a blank in its host or
/// text glued to its port. Which schemes may be sent to is the client's call.
bool endpointParses(std::string_view url);

/// The server's envelope in an HTTP answer, taking the body over so the
/// decoded data can refer to it instead of to a copy (answers may run to many
/// megabytes).
Result<Response> decodeHttpAnswer(HttpResponse&& response);

}  // namespace quellmarch
