#include "cli/command_rules.h"

#include "agent_query/strict_executors.h"
#include "cli/command_predicates.h"
#include "cli/help_texts.h"
#include "cli/local_answers.h"
#include "commands/business_commands.h"
#include "config/config_commands.h"
#include "diagnostics/doctor.h"
#include "diagnostics/guidance.h"
#include "net/request_path.h"
#include "net/sign_in.h"
#include "output/envelope.h"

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

template <BusinessHandler handler>
int Business(const RuleCall& c) {
  return handler(c.out, c.args, c.env, c.store, c.client);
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
       [](const RuleCall& c) { writeDoctor(c.out, c.env, c.store, false); return 0; }},
      {9, [](const Args& a) { return matches(a, {"doctor", "--json"}); },
       [](const RuleCall& c) { writeDoctor(c.out, c.env, c.store, true); return 0; }},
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
      {18, [](const Args& a) { return matches(a, {"org", "current", "--json"}); },
       [](const RuleCall& c) { return executeOrgCurrent(c.out, c.env, c.store, c.client); }},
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
      {21, isOrgMembersCommand, Business<executeOrgMembers>},
      {22, isOrgSubtreeMembersCommand, Business<executeOrgSubtreeMembers>},
      {23, isMembersListCommand, Business<executeMembersList>},
      {24, isMembersSearchCommand, Business<executeMembersSearch>},
      {25, isLeadsListCommand, Business<executeLeadsList>},
      {26, isLeadsSearchCommand, Business<executeLeadsSearch>},
      {27, isOpportunitiesListCommand, Business<executeOpportunitiesList>},
      {28, isOpportunitiesOwnerResolveCommand, Business<executeOpportunitiesOwnerResolve>},
      {29, isOpportunitiesSearchCommand, Business<executeOpportunitiesSearch>},
      {30, isOpportunitiesSummaryCommand, Business<executeOpportunitiesSummary>},
      {31, isRevenueSummaryCommand, Business<executeRevenueSummary>},
      {32, isContractsRenewalsCommand, Business<executeContractsRenewals>},
      {33, isCustomersSearchCommand, Business<executeCustomersSearch>},
      {34, isContactsSearchCommand, Business<executeContactsSearch>},
      {35, isPartnersListCommand, Business<executePartnersList>},
      {36, isPartnersSearchCommand, Business<executePartnersSearch>},
      {37, [](const Args& a) { return matches(a, {"settings", "alerts", "--json"}); },
       [](const RuleCall& c) { return executeSettingsAlerts(c.out, c.env, c.store, c.client); }},
      {38, [](const Args& a) { return matches(a, {"activity", "today", "--json"}); },
       [](const RuleCall& c) { return executeActivityToday(c.out, c.env, c.store, c.client); }},
      {39, isPerformanceMineCommand,
       [](const RuleCall& c) { return executePerformance(c.out, c.args, c.env, c.store, c.client, "mine"); }},
      {40, isPerformanceTeamCommand,
       [](const RuleCall& c) { return executePerformance(c.out, c.args, c.env, c.store, c.client, "team"); }},
      {41, isPerformanceCompanyCommand,
       [](const RuleCall& c) { return executePerformance(c.out, c.args, c.env, c.store, c.client, "company"); }},
      {42, isAskJSONCommand, Business<executeAskJSON>},
      {43, isAskPDFCommand, Business<executeAskPDF>},
      {44, isTodosListCommand, Business<executeTodosList>},
      {45, isNotificationsUnreadCommand, Business<executeNotificationsUnread>},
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
