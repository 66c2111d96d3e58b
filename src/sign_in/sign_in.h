// Device sign-in and sign-out.
#pragma once

#include "auth/token_store.h"
#include "config/env_lookup.h"
#include "http/http_doer.h"
#include "output/writer.h"

namespace quellmarch {

// Both commands return an int status; only sign-in takes a flag for JSON output.
int executeLogin(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client, bool jsonOutput);
int executeLogout(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client);

}  // namespace quellmarch
