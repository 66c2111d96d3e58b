#include "cli/runner.h"

#include "agent_query/agent_query_options.h"
#include "agent_query/strict_executors.h"
#include "cli/command_rules.h"
#include "cli/normalizer.h"
#include "http/default_http_client.h"
#include "output/envelope.h"

namespace quellmarch {
namespace {

int runCommand(const Args& args, Writer& out, const EnvMap* env, TokenStore* store) {
  // 1. Normalise flexible --json orders.
  const NormalizedArgs normalized = normalizeFlexibleJsonArgs(args);
  if (!normalized.error.message.empty()) {
    writeResponse(out, failureResponse(normalized.error.command, "BAD_REQUEST", normalized.error.message));
    return 1;
  }

  // 2. The Agent Query gate.
  const AgentQueryGuardResult guard = parseAgentQueryOptions(normalized.args);
  const AgentQueryOptions& options = guard.options;
  if (guard.recognised && !options.hasAcknowledgement) {
    writeResponse(out, failureResponse(options.command, "BAD_REQUEST", acknowledgementRefusalMessage()));
    return 1;
  }
  if (guard.recognised && !options.errorMessage.empty()) {
    if (options.strict) {
      writeStrictLine(out, options.errorMessage);
    } else {
      writeResponse(out, failureResponse(options.command, "BAD_REQUEST", options.errorMessage));
    }
    return 1;
  }
  const Args& words = guard.recognised ? options.normalizedArgs : normalized.args;

  // 3. The first matching rule runs the command.
  const RuleCall call{out, words, env, store, *defaultHttpClient, guard};
  for (const CommandRule& rule : commandRules()) {
    if (rule.matches(words)) return rule.run(call);
  }

  // 4. Nothing matched.
  writeResponse(out, failureResponse(commandMeta(normalized.args), "NOT_FOUND", "Unknown command."));
  return 1;
}

}  // namespace

int executeWithOptions(const Args& args, Writer& out, const EnvMap* env, TokenStore* store) {
  // Each step that has a failure of its own turns running out of memory into
  // that failure. Anywhere else (a help text, a strict line, an envelope too
  // large to build) the run stops here, writes nothing more and fails: an
  // answer that could not be written is never reported as a success.
  int status = 1;
  try {
    status = runCommand(args, out, env, store);
  } catch (...) {
    status = 1;
  }
  // An answer that did not reach its reader whole is no success either, not
  // even for the commands that report any finding with status 0.
  return out.failed() ? 1 : status;
}

}  // namespace quellmarch
