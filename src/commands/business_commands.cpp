#include "commands/business_commands.h"

#include "commands/business_read.h"
#include "net/request_path.h"

namespace quellmarch {
namespace {

// The shapes that carry a value, shared by several commands. Positions count
// from 1; the runner only hands over the shapes its rules admit.

/// `<two words> --limit N --json`
const LimitValue kListLimit{"limit", 5, 4, "--limit", kDirectoryLimit};
/// `<two words> Q [--limit N] --json`
const TextValue kPositionalQuery{"query", 3, Cleaning::Collapse, "", {4, 6}};
const LimitValue kPositionalSearchLimit{"limit", 6, 5, "--limit", kDirectoryLimit};
/// `<two words> [--query Q [--limit N]] --json`
const TextValue kFlaggedQuery{"query", 4, Cleaning::Trim, "--query", {5, 7}};
const LimitValue kFlaggedSearchLimit{"limit", 7, 6, "--limit", kDirectoryLimit};
/// `opportunities owner resolve [--query Q] [--limit N] --json`
const TextValue kOwnerQuery{"query", 5, Cleaning::Trim, "--query", {6, 8}};
const LimitValue kOwnerLimit{"limit", 8, 7, "--limit", kOwnerResolveLimit};
/// `contracts renewals [--days N] --json`
const LimitValue kRenewalWindow{"days", 5, 4, "--days", kRenewalDays};
/// `<summary words> --org O --month M [--stage S] --json`
const TextValue kSummaryOrg{"org", 4, Cleaning::Trim, "", {}};
const TextValue kSummaryMonth{"month", 6, Cleaning::Trim, "", {}};
const TextValue kSummaryStage{"stage", 8, Cleaning::Trim, "", {}};
/// `performance <scope> --period P --json`
const TextValue kPeriod{"period", 4, Cleaning::Trim, "", {}};
/// `ask Q --json` and `ask Q --pdf`
const TextValue kQuestion{"question", 2, Cleaning::Collapse, "", {}};

// clang-format off
const BusinessRead kOrgMembers{"quellmarch org members", "/api/cli/org/members", "org members",
    {{"scope", "current"}}, {}, "", kListLimit};
const BusinessRead kOrgSubtreeMembers{"quellmarch org subtree-members", "/api/cli/org/members", "org subtree-members",
    {{"scope", "subtree"}}, {}, "", kListLimit};
const BusinessRead kMembersList{"quellmarch members list", "/api/cli/members", "members",
    {}, {}, "", kListLimit};
const BusinessRead kMembersSearch{"quellmarch members search", "/api/cli/members/search", "members search",
    {}, {kPositionalQuery}, "Member search query is required.", kPositionalSearchLimit};
const BusinessRead kLeadsList{"quellmarch leads list", "/api/cli/leads", "leads list",
    {}, {}, "", kListLimit};
const BusinessRead kLeadsSearch{"quellmarch leads search", "/api/cli/leads", "leads",
    {}, {kFlaggedQuery}, "Lead search query is required.", kFlaggedSearchLimit};
const BusinessRead kOpportunitiesSearch{"quellmarch opportunities search", "/api/cli/opportunities", "opportunities",
    {}, {kFlaggedQuery}, "Opportunity search query is required.", kFlaggedSearchLimit};
const BusinessRead kOpportunitiesOwnerResolve{"quellmarch opportunities owner resolve",
    "/api/cli/opportunities/owners/resolve", "opportunities owner resolve",
    {}, {kOwnerQuery},
    "Owner resolve query is required. Usage: quellmarch opportunities owner resolve --query <text> [--limit <n>] "
    "--json",
    kOwnerLimit};
const BusinessRead kOpportunitiesSummary{"quellmarch opportunities summary", "/api/cli/opportunities/summary",
    "opportunities summary",
    {}, {kSummaryOrg, kSummaryMonth, kSummaryStage}, "Organization, month, and stage are required.", std::nullopt};
// Revenue is the summary of won deals; no word can change what is asked for.
const BusinessRead kRevenueSummary{"quellmarch revenue summary", "/api/cli/opportunities/summary", "revenue summary",
    {{"stage", "closed_won"}, {"metric", "realized_revenue"}}, {kSummaryOrg, kSummaryMonth},
    "Organization and month are required.", std::nullopt};
const BusinessRead kContractsRenewals{"quellmarch contracts renewals", "/api/cli/contracts/renewals",
    "contract renewals",
    {}, {}, "", kRenewalWindow};
const BusinessRead kCustomersSearch{"quellmarch customers search", "/api/cli/customers", "customers search",
    {}, {kPositionalQuery}, "Customer search query is required.", kPositionalSearchLimit};
const BusinessRead kContactsSearch{"quellmarch contacts search", "/api/cli/contacts", "contacts search",
    {}, {kPositionalQuery}, "Contact search query is required.", kPositionalSearchLimit};
const BusinessRead kPartnersList{"quellmarch partners list", "/api/cli/partners", "partners list",
    {}, {}, "", kListLimit};
const BusinessRead kPartnersSearch{"quellmarch partners search", "/api/cli/partners", "partners search",
    {}, {kPositionalQuery}, "Partner search query is required.", kPositionalSearchLimit};
const BusinessRead kAskJSON{"quellmarch ask", "/api/cli/ask", "ask",
    {}, {kQuestion}, "Question is required.", std::nullopt};
// The PDF form only asks for another format; the answer is still an envelope.
const BusinessRead kAskPDF{"quellmarch ask", "/api/cli/ask", "ask",
    {{"format", "pdf"}}, {kQuestion}, "Question is required.", std::nullopt};
const BusinessRead kNotificationsUnread{"quellmarch notifications unread", "/api/cli/notifications/unread",
    "notifications",
    {}, {}, "", kListLimit};
// clang-format on

/// The scope word names the command, the request and the scope asked for.
/// The command is named before the period is tested, so a refusal carries it.
BusinessRead performanceRead(const std::string& scope) {
  return BusinessRead{"quellmarch performance " + scope, "/api/cli/performance", "performance " + scope,
                      {{"scope", scope}}, {kPeriod}, "Performance period is required.", std::nullopt};
}

}  // namespace

int executeOrgMembers(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kOrgMembers, out, args, env, store, client);
}

int executeOrgSubtreeMembers(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kOrgSubtreeMembers, out, args, env, store, client);
}

int executeMembersList(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kMembersList, out, args, env, store, client);
}

int executeMembersSearch(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kMembersSearch, out, args, env, store, client);
}

int executeLeadsList(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kLeadsList, out, args, env, store, client);
}

int executeLeadsSearch(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kLeadsSearch, out, args, env, store, client);
}

int executeOpportunitiesSearch(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kOpportunitiesSearch, out, args, env, store, client);
}

int executeOpportunitiesOwnerResolve(Writer& out, const Args& args, const EnvMap* env, TokenStore* store,
                                     HttpDoer& client) {
  return executeBusinessRead(kOpportunitiesOwnerResolve, out, args, env, store, client);
}

int executeOpportunitiesSummary(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kOpportunitiesSummary, out, args, env, store, client);
}

int executeRevenueSummary(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kRevenueSummary, out, args, env, store, client);
}

int executeContractsRenewals(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kContractsRenewals, out, args, env, store, client);
}

int executeCustomersSearch(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kCustomersSearch, out, args, env, store, client);
}

int executeContactsSearch(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kContactsSearch, out, args, env, store, client);
}

int executePartnersList(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kPartnersList, out, args, env, store, client);
}

int executePartnersSearch(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kPartnersSearch, out, args, env, store, client);
}

int executeAskJSON(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kAskJSON, out, args, env, store, client);
}

int executeAskPDF(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kAskPDF, out, args, env, store, client);
}

int executeNotificationsUnread(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeBusinessRead(kNotificationsUnread, out, args, env, store, client);
}

int executePerformance(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client,
                       const std::string& scope) {
  return executeBusinessRead(performanceRead(scope), out, args, env, store, client);
}

// The fixed-path reads send no query values, so their URL has no "?".
int executeOrgCurrent(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeAuthenticatedGet(out, env, store, client, "quellmarch org current", "/api/cli/org/current", nullptr,
                                 "org current");
}

int executeSettingsAlerts(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeAuthenticatedGet(out, env, store, client, "quellmarch settings alerts", "/api/cli/settings/alerts",
                                 nullptr, "settings alerts");
}

int executeActivityToday(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeAuthenticatedGet(out, env, store, client, "quellmarch activity today", "/api/cli/activity/today",
                                 nullptr, "activity today");
}

}  // namespace quellmarch
