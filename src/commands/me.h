// `me --json`: the signed-in user, as the server describes them.
#pragma once

#include "auth/token_store.h"
#include "config/env_lookup.h"
#include "http/http_doer.h"
#include "output/writer.h"

namespace quellmarch {

int executeMe(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client);

}  // namespace quellmarch
