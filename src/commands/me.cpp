/*
 * Runs `me` as an authenticated GET of the user endpoint, sending no query values.
 */
#include "commands/me.h"

#include "requests/request_path.h"

namespace quellmarch {

int executeMe(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeAuthenticatedGet(out, env, store, client, "quellmarch me", "/api/cli/me", nullptr, "me");
}

}  // namespace quellmarch
