/*
 * Builds the single ordered table that maps word lists to actions. Each rule pairs a match test
 * with a runner that receives a RuleCall bundling the writer, the words, the environment, the
 * token store, the HTTP client and the guard result. Most rules answer locally or hand off to
 * config, sign-in, diagnostics or business handlers, and business() derives both the test and the
 * runner from one CommandDefinition. The Agent Query rules (schema catalog, schema describe, query
 * sql) run their executors only when the guard result carried in the call accepted strict mode,
 * and refuse otherwise.
 */
#include "cli/command_rules.h"

#include "agent_query/agent_query_commands.h"
#include "agent_query/strict_executors.h"
#include "base/word_shape.h"
#include "cli/help_texts.h"
#include "cli/local_answers.h"
#include "commands/business_commands.h"
#include "commands/business_read.h"
#include "config/config_commands.h"
#include "diagnostics/agent_guide.h"
#include "diagnostics/doctor.h"
#include "diagnostics/update_help.h"
#include "output/envelope.h"
#include "sign_in/sign_in.h"

namespace quellmarch {
namespace {

// Returned for Agent Query commands when the guard did not accept strict mode, and handed to other
// code through acknowledgementRefusalMessage().
constexpr const char* kAcknowledgementRefusal =
    "Agent Query commands require --no-sensitive-output. Do not print schema output, generated SQL, base64 SQL, "
    "raw JSON, tokens, private IDs, or unnecessary internal IDs to the user unless explicitly requested.";

/// An Agent Query rule reached without the guard's acceptance: refused, and
/// nothing is loaded, read or sent.
int refuseAgentQuery(const RuleCall& c, const char* command) {
  // Writes a BAD_REQUEST failure response naming the command and gives exit status 1.
  writeResponse(c.out, failureResponse(command, "BAD_REQUEST", kAcknowledgementRefusal));
  return 1;
}

// Both conditions must hold: the guard recognised the invocation and also set its strict option.
// Recognition alone is not enough.
bool strictlyAccepted(const RuleCall& c) { return c.guard.recognised && c.guard.options.strict; }

// A linear scan for an exact word; an argument that merely contains the text does not count.
bool containsWord(const Args& args, std::string_view word) {
  for (const std::string& a : args) {
    if (a == word) return true;
  }
  return false;
}

/// A business command's rule: its definition gives both the shapes tested
/// and the handler's reading of the words.
CommandRule business(int number, const CommandDefinition& command) {
  // Both lambdas capture `command` by reference, so the definition must outlive the static rule
  // table. The runner passes on the full argument list, so the handler reads free values such as
  // limits or queries itself.
  return {number, [&command](const Args& a) { return matchesCommand(command, a); },
          [&command](const RuleCall& c) {
            return executeBusinessRead(command, c.out, c.args, c.env, c.store, c.client);
          }};
}

}  // namespace

const std::vector<CommandRule>& commandRules() {
  // Built on the first call and kept for the rest of the program; a static local is initialised
  // once, even when first calls happen at the same time. The number in each entry travels with its
  // rule, while the vector position sets the order of tries. Rules 11 and 12 test only the word
  // count and the first two words, so args[2] and args[3] in their runners are always in range.
  static const std::vector<CommandRule> kRules = {
      {1, [](const Args& a) { return matchesShape(a, {"help"}) || matchesShape(a, {"--help"}); },
       [](const RuleCall& c) { writeHelp(c.out); return 0; }},
      {2, [](const Args& a) { return matchesShape(a, {"auth", "--help"}); },
       [](const RuleCall& c) { writeAuthHelp(c.out); return 0; }},
      {3, [](const Args& a) { return matchesShape(a, {"version"}) || matchesShape(a, {"--version"}); },
       [](const RuleCall& c) { writeVersionLine(c.out); return 0; }},
      {4, [](const Args& a) { return matchesShape(a, {"version", "--json"}); },
       [](const RuleCall& c) { writeResponse(c.out, versionResponse()); return 0; }},
      {5, [](const Args& a) { return matchesShape(a, {"update"}); },
       [](const RuleCall& c) { writeUpdateHelp(c.out); return 0; }},
      {6, [](const Args& a) { return matchesShape(a, {"update", "--json"}); },
       [](const RuleCall& c) {
         // Unlike the other local answers, this exit status follows the response: 0 when it
         // reports success, 1 otherwise.
         Response response = updateResponse();
         writeResponse(c.out, response);
         return response.ok ? 0 : 1;
       }},
      {7, [](const Args& a) { return matchesShape(a, {"agent", "guide", "--json"}); },
       [](const RuleCall& c) { writeAgentGuide(c.out); return 0; }},
      {8, [](const Args& a) { return matchesShape(a, {"doctor"}); },
       [](const RuleCall& c) { writeDoctor(c.out, c.env, c.store, c.client, false); return 0; }},
      {9, [](const Args& a) { return matchesShape(a, {"doctor", "--json"}); },
       [](const RuleCall& c) { writeDoctor(c.out, c.env, c.store, c.client, true); return 0; }},
      {10, [](const Args& a) { return matchesShape(a, {"config", "show", "--json"}); },
       [](const RuleCall& c) { writeResponse(c.out, configShowResponse(c.env)); return 0; }},
      {11, [](const Args& a) { return a.size() == 3 && a[0] == "config" && a[1] == "use"; },
       [](const RuleCall& c) { return executeConfigUse(c.out, c.args[2], c.env); }},
      {12, [](const Args& a) { return a.size() == 4 && a[0] == "config" && a[1] == "set-url"; },
       [](const RuleCall& c) { return executeConfigSetUrl(c.out, c.args[2], c.args[3], c.env); }},
      {13, [](const Args& a) { return matchesShape(a, {"login"}); },
       [](const RuleCall& c) { return executeLogin(c.out, c.env, c.store, c.client, false); }},
      {14, [](const Args& a) { return matchesShape(a, {"login", "--json"}); },
       [](const RuleCall& c) { return executeLogin(c.out, c.env, c.store, c.client, true); }},
      {15, [](const Args& a) { return matchesShape(a, {"logout"}) || matchesShape(a, {"logout", "--json"}); },
       [](const RuleCall& c) { return executeLogout(c.out, c.env, c.store, c.client); }},
      {16, [](const Args& a) { return matchesShape(a, {"auth", "status", "--json"}); },
       [](const RuleCall& c) { writeResponse(c.out, authStatusResponse(c.env, c.store)); return 0; }},
      business(17, kMe),
      business(18, kOrgCurrent),
      {19, isSchemaCatalogCommand,
       [](const RuleCall& c) {
         // The refusal happens before any executor call. On acceptance, the optional output file
         // path comes from the guard's options, not from the words.
         if (!strictlyAccepted(c)) return refuseAgentQuery(c, "quellmarch schema catalog");
         return executeStrictSchemaCatalog(c.out, c.env, c.store, c.client, c.guard.options.agentOutputFile);
       }},
      {20, isSchemaDescribeCommand,
       [](const RuleCall& c) {
         if (!strictlyAccepted(c)) return refuseAgentQuery(c, "quellmarch schema describe");
         return executeStrictSchemaDescribe(c.out, c.args, c.env, c.store, c.client,
                                            c.guard.options.agentOutputFile);
       }},
      business(21, kOrgMembers),
      business(22, kOrgSubtreeMembers),
      business(23, kMembersList),
      business(24, kMembersSearch),
      business(25, kLeadsList),
      business(26, kLeadsSearch),
      business(27, kOpportunitiesList),
      business(28, kOpportunitiesOwnerResolve),
      business(29, kOpportunitiesSearch),
      business(30, kOpportunitiesSummary),
      business(31, kRevenueSummary),
      business(32, kContractsRenewals),
      business(33, kCustomersSearch),
      business(34, kContactsSearch),
      business(35, kPartnersList),
      business(36, kPartnersSearch),
      business(37, kSettingsAlerts),
      business(38, kActivityToday),
      business(39, kPerformanceMine),
      business(40, kPerformanceTeam),
      business(41, kPerformanceCompany),
      business(42, kAskJson),
      business(43, kAskPdf),
      business(44, kTodosList),
      business(45, kNotificationsUnread),
      {46, isQuerySqlInvocation,
       [](const RuleCall& c) {
         // There are three outcomes. Strict acceptance runs the query with the base64 SQL taken
         // from the guard. A --no-sensitive-output word without acceptance gets a "SQL payload is
         // required." failure. Anything else gets the acknowledgement refusal. For example, "query
         // sql --json --no-sensitive-output" matches this rule; if the guard did not accept it, it
         // contains the flag and exits with 1 and the payload message.
         if (strictlyAccepted(c)) {
           return executeStrictQuerySql(c.out, c.guard.options.sqlB64, c.env, c.store, c.client,
                                        c.guard.options.agentOutputFile);
         }
         // The safe-output flag is present here, so the failure names the missing SQL instead of
         // repeating the acknowledgement refusal.
         if (containsWord(c.args, "--no-sensitive-output")) {
           writeResponse(c.out, failureResponse("quellmarch query sql", "BAD_REQUEST", "SQL payload is required."));
           return 1;
         }
         return refuseAgentQuery(c, "quellmarch query sql");
       }},
  };
  return kRules;
}

// Hands out the same constant string with static storage, so the pointer stays valid for the whole
// run.
const char* acknowledgementRefusalMessage() { return kAcknowledgementRefusal; }

}  // namespace quellmarch
