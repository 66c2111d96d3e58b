// The whole command vocabulary: 46 ordered rules, the first match wins.
#pragma once

#include <vector>

#include "agent_query/agent_query_options.h"
#include "auth/token_store.h"
#include "base/args.h"
#include "config/env_lookup.h"
#include "net/http_doer.h"
#include "output/writer.h"

namespace quellmarch {

/// What a rule's action is given.
struct RuleCall {
  Writer& out;
  const Args& args;
  const EnvMap* env;
  TokenStore* store;
  HttpDoer& client;
  const AgentQueryGuardResult& guard;
};

struct CommandRule {
  int number;
  bool (*matches)(const Args& args);
  /// Runs the command and gives the exit status.
  int (*run)(const RuleCall& call);
};

/// The rules in the order they are tried.
const std::vector<CommandRule>& commandRules();

/// The message that refuses an Agent Query command without --no-sensitive-output.
const char* acknowledgementRefusalMessage();

}  // namespace quellmarch
