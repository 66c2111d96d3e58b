// The command runner: one run executes one command.
#pragma once

#include "auth/token_store.h"
#include "base/args.h"
#include "config/env_lookup.h"
#include "output/writer.h"

namespace quellmarch {

/// Runs the command named by `args` (without the program name), writes every
/// answer to `out`, and gives the exit status, 0 or 1. `env`, when given,
/// replaces the process environment for every lookup; `store` may be null.
int executeWithOptions(const Args& args, Writer& out, const EnvMap* env, TokenStore* store);

}  // namespace quellmarch
