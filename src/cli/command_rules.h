// The whole command vocabulary: ordered rules, the first match wins.
#pragma once

#include <functional>
#include <vector>

#include "agent_query/agent_query_options.h"
#include "auth/token_store.h"
#include "base/args.h"
#include "config/env_lookup.h"
#include "http/http_doer.h"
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
  std::function<bool(const Args& args)> matches;
  /// Runs the command and gives the exit status.
  std::function<int(const RuleCall& call)> run;
};

/// The rules in the order they are tried.
const std::vector<CommandRule>& commandRules();

/// The message that refuses an Agent Query command without --no-sensitive-output.
const char* acknowledgementRefusalMessage();

}  // namespace quellmarch
