// The answers the runner gives itself: version, resolved configuration and
// the local sign-in state. Each ends the run with status 0 once written.
#pragma once

#include <string>

#include "auth/token_store.h"
#include "base/error.h"
#include "config/env_lookup.h"
#include "output/envelope.h"
#include "output/writer.h"

namespace quellmarch {

void writeVersionLine(Writer& out);
Response versionResponse();
Response configShowResponse(const EnvMap* env);
Response authStatusResponse(const EnvMap* env, TokenStore* store);

}  // namespace quellmarch
