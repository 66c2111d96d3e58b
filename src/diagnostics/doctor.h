#pragma once

#include "auth/token_store.h"
#include "config/env_lookup.h"
#include "output/writer.h"

namespace quellmarch {

/// `doctor` and `doctor --json`: local, network, token and update checks.
void writeDoctor(Writer& out, const EnvMap* env, TokenStore* store, bool jsonOutput);

}  // namespace quellmarch
