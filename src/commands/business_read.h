// The handler of every business command: the values its definition places in
// the words, cleaned by their use, and the one GET they turn into.
#pragma once

#include "auth/token_store.h"
#include "base/args.h"
#include "commands/command_definition.h"
#include "config/env_lookup.h"
#include "http/http_doer.h"
#include "output/writer.h"

namespace quellmarch {

/// Refuses locally when a required value is blank (before any configuration,
/// keychain or network use); otherwise makes the command's one request and
/// gives its exit status. `args` has one of the command's shapes.
int executeBusinessRead(const CommandDefinition& command, Writer& out, const Args& args, const EnvMap* env,
                        TokenStore* store, HttpDoer& client);

}  // namespace quellmarch
