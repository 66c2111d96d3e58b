// The one request path of every read made for the signed-in user: choose the
// token, send one GET with it as a bearer token, write the server's envelope.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "auth/token_store.h"
#include "base/result.h"
#include "config/env_lookup.h"
#include "net/http_doer.h"
#include "output/writer.h"

namespace quellmarch {

/// Query values: key -> values; encoded with keys in ascending byte order.
using QueryValues = std::map<std::string, std::vector<std::string>>;

/// The access token for a request (override-map token, or the stored one
/// unless it is withheld from an untrusted URL).
Result<std::string> loadAccessToken(const EnvMap* env, TokenStore* store);

/// GET `path` with `values`, writing the server's envelope or a local failure.
int executeAuthenticatedGet(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                            const std::string& command, const std::string& path, const QueryValues* values,
                            const std::string& requestName);

/// `me --json`.
int executeMe(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client);

}  // namespace quellmarch
