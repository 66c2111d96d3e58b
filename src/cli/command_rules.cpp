#include "cli/command_rules.h"

#include "agent_query/agent_query_commands.h"
#include "agent_query/strict_executors.h"
#include "base/word_shape.h"
#include "cli/help_texts.h"
#include "cli/local_answers.h"
#include "commands/business_commands.h"
#include "commands/business_read.h"
#include "commands/me.h"
#include "config/config_commands.h"
#include "diagnostics/doctor.h"
#include "diagnostics/guidance.h"
#include "output/envelope.h"
#include "requests/request_path.h"
#include "sign_in/sign_in.h"

namespace quellmarch {
namespace {

constexpr const char* kAcknowledgementRefusal =
    "Agent Query commands require --no-sensitive-output. Do not print schema output, generated SQL, base64 SQL, "
    "raw JSON, tokens, private IDs, or unnecessary internal IDs to the user unless explicitly requested.";

/// An Agent Query rule reached without the guard's acceptance: refused, and
/// nothing is loaded, read or sent.
int RefuseAgentQuery(const RuleCall& c, const char* command) {
  writeResponse(c.out, failureResponse(command, "BAD_REQUEST", kAcknowledgementRefusal));
  return 1;
}

bool StrictlyAccepted(const RuleCall& c) { return c.guard.recognised && c.guard.options.Strict; }

bool ContainsWord(const Args& args, std::string_view word) {
  for (const std::string& a : args) {
    if (a == word) return true;
  }
  return false;
}

/// A business command's rule: its definition gives both the shapes tested
/// and the handler's reading of the words.
CommandRule Business(int number, const CommandDefinition& command) {
  return {number, [&command](const Args& a) { return matchesCommand(command, a); },
          [&command](const RuleCall& c) {
            return executeBusinessRead(command, c.out, c.args, c.env, c.store, c.client);
          }};
}

}  // namespace

const std::vector<CommandRule>& commandRules() {
  static const std::vector<CommandRule> rules = {
      {1, [](const Args& a) { return matches(a, {"help"}) || matches(a, {"--help"}); },
       [](const RuleCall& c) { writeHelp(c.out); return 0; }},
      {2, [](const Args& a) { return matches(a, {"auth", "--help"}); },
       [](const RuleCall& c) { writeAuthHelp(c.out); return 0; }},
      {3, [](const Args& a) { return matches(a, {"version"}) || matches(a, {"--version"}); },
       [](const RuleCall& c) { writeVersionLine(c.out); return 0; }},
      {4, [](const Args& a) { return matches(a, {"version", "--json"}); },
       [](const RuleCall& c) { writeResponse(c.out, versionResponse()); return 0; }},
      {5, [](const Args& a) { return matches(a, {"update"}); },
       [](const RuleCall& c) { writeUpdateHelp(c.out); return 0; }},
      {6, [](const Args& a) { return matches(a, {"update", "--json"}); },
       [](const RuleCall& c) {
         Response response = updateResponse();
         writeResponse(c.out, response);
         return response.OK ? 0 : 1;
       }},
      {7, [](const Args& a) { return matches(a, {"agent", "guide", "--json"}); },
       [](const RuleCall& c) { writeAgentGuide(c.out); return 0; }},
      {8, [](const Args& a) { return matches(a, {"doctor"}); },
       [](const RuleCall& c) { writeDoctor(c.out, c.env, c.store, c.client, false); return 0; }},
      {9, [](const Args& a) { return matches(a, {"doctor", "--json"}); },
       [](const RuleCall& c) { writeDoctor(c.out, c.env, c.store, c.client, true); return 0; }},
      {10, [](const Args& a) { return matches(a, {"config", "show", "--json"}); },
       [](const RuleCall& c) { writeResponse(c.out, configShowResponse(c.env)); return 0; }},
      {11, [](const Args& a) { return a.size() == 3 && a[0] == "config" && a[1] == "use"; },
       [](const RuleCall& c) { return executeConfigUse(c.out, c.args[2], c.env); }},
      {12, [](const Args& a) { return a.size() == 4 && a[0] == "config" && a[1] == "set-url"; },
       [](const RuleCall& c) { return executeConfigSetURL(c.out, c.args[2], c.args[3], c.env); }},
      {13, [](const Args& a) { return matches(a, {"login"}); },
       [](const RuleCall& c) { return executeLogin(c.out, c.env, c.store, c.client, false); }},
      {14, [](const Args& a) { return matches(a, {"login", "--json"}); },
       [](const RuleCall& c) { return executeLogin(c.out, c.env, c.store, c.client, true); }},
      {15, [](const Args& a) { return matches(a, {"logout"}) || matches(a, {"logout", "--json"}); },
       [](const RuleCall& c) { return executeLogout(c.out, c.env, c.store, c.client); }},
      {16, [](const Args& a) { return matches(a, {"auth", "status", "--json"}); },
       [](const RuleCall& c) { writeResponse(c.out, authStatusResponse(c.env, c.store)); return 0; }},
      {17, [](const Args& a) { return matches(a, {"me", "--json"}); },
       [](const RuleCall& c) { return executeMe(c.out, c.env, c.store, c.client); }},
      Business(18, kOrgCurrent),
      {19, isSchemaCatalogCommand,
       [](const RuleCall& c) {
         if (!StrictlyAccepted(c)) return RefuseAgentQuery(c, "quellmarch schema catalog");
         return executeStrictSchemaCatalog(c.out, c.env, c.store, c.client, c.guard.options.AgentOutputFile);
       }},
      {20, isSchemaDescribeCommand,
       [](const RuleCall& c) {
         if (!StrictlyAccepted(c)) return RefuseAgentQuery(c, "quellmarch schema describe");
         return executeStrictSchemaDescribe(c.out, c.args, c.env, c.store, c.client,
                                            c.guard.options.AgentOutputFile);
       }},
      Business(21, kOrgMembers),
      Business(22, kOrgSubtreeMembers),
      Business(23, kMembersList),
      Business(24, kMembersSearch),
      Business(25, kLeadsList),
      Business(26, kLeadsSearch),
      Business(27, kOpportunitiesList),
      Business(28, kOpportunitiesOwnerResolve),
      Business(29, kOpportunitiesSearch),
      Business(30, kOpportunitiesSummary),
      Business(31, kRevenueSummary),
      Business(32, kContractsRenewals),
      Business(33, kCustomersSearch),
      Business(34, kContactsSearch),
      Business(35, kPartnersList),
      Business(36, kPartnersSearch),
      Business(37, kSettingsAlerts),
      Business(38, kActivityToday),
      Business(39, kPerformanceMine),
      Business(40, kPerformanceTeam),
      Business(41, kPerformanceCompany),
      Business(42, kAskJSON),
      Business(43, kAskPDF),
      Business(44, kTodosList),
      Business(45, kNotificationsUnread),
      {46, isQuerySQLInvocation,
       [](const RuleCall& c) {
         if (StrictlyAccepted(c)) {
           return executeStrictQuerySQL(c.out, c.guard.options.SQLB64, c.env, c.store, c.client,
                                        c.guard.options.AgentOutputFile);
         }
         if (ContainsWord(c.args, "--no-sensitive-output")) {
           writeResponse(c.out, failureResponse("quellmarch query sql", "BAD_REQUEST", "SQL payload is required."));
           return 1;
         }
         return RefuseAgentQuery(c, "quellmarch query sql");
       }},
  };
  return rules;
}

const char* acknowledgementRefusalMessage() { return kAcknowledgementRefusal; }

}  // namespace quellmarch
