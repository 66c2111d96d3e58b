/*
 * Writes down every business command as a CommandDefinition: the words that name it, the values
 * its words carry, its endpoint and request name, the query values it always sends, and the
 * refusal for a blank required value. The rule table matches words against these definitions, and
 * the normalizer reorders the ones with a usage line. executeBusinessRead turns each definition
 * into its GET. Several commands share one endpoint and differ only in their fixed values, and the
 * shared values at the top keep flags, keys and bounds alike across commands.
 */
#include "commands/business_commands.h"

namespace quellmarch {
namespace {

// Values several commands share.
constexpr CommandValue kLimit{"--limit", "limit", ValueUse::kLimit, Presence::kOptional, kDirectoryLimit};
/// A free-text query typed as the word after the command words.
constexpr CommandValue kFreeQuery{"", "query", ValueUse::kCollapsedText, Presence::kRequired, {}};
/// A query behind --query; the command refuses without it.
constexpr CommandValue kFlaggedQuery{"--query", "query", ValueUse::kTrimmedText, Presence::kOptional, {}};
/// The searches behind --query take a limit only after the query.
constexpr CommandValue kLimitAfterQuery{"--limit", "limit", ValueUse::kLimit, Presence::kAfterPrevious,
                                        kDirectoryLimit};
// This value is required in every shape. Words without --org match no shape of the command, while
// --org followed by a blank word matches and is then refused by the handler.
constexpr CommandValue kOrg{"--org", "org", ValueUse::kTrimmedText, Presence::kRequired, {}};
constexpr CommandValue kMonth{"--month", "month", ValueUse::kTrimmedText, Presence::kRequired, {}};
constexpr CommandValue kPeriod{"--period", "period", ValueUse::kTrimmedText, Presence::kRequired, {}};
// Like the free query, but sent under the key question; its white-space runs are collapsed to one
// blank.
constexpr CommandValue kQuestion{"", "question", ValueUse::kCollapsedText, Presence::kRequired, {}};

/// A filter of the two lists whose flags come in any order.
constexpr CommandValue filter(std::string_view flag, std::string_view key) {
  // An optional text filter: a blank value is left out of the query rather than refused.
  return {flag, key, ValueUse::kOptionalText, Presence::kOptional, {}};
}

}  // namespace

// The fixed-path reads send no query values, so their URL has no "?".
const CommandDefinition kMe{.words = {"me"}, .path = "/api/cli/me", .requestName = "me"};
// With no values and no usage line, the only shape is the command words and --json; the normalizer
// leaves any other order as typed.
const CommandDefinition kOrgCurrent{
    .words = {"org", "current"}, .path = "/api/cli/org/current", .requestName = "org current"};
const CommandDefinition kSettingsAlerts{
    .words = {"settings", "alerts"}, .path = "/api/cli/settings/alerts", .requestName = "settings alerts"};
const CommandDefinition kActivityToday{
    .words = {"activity", "today"}, .path = "/api/cli/activity/today", .requestName = "activity today"};

// One endpoint serves both member lists; the scope tells them apart.
const CommandDefinition kOrgMembers{
    .words = {"org", "members"},
    .values = {kLimit},
    .usage = "Usage: quellmarch org members [--limit <n>] --json",
    .path = "/api/cli/org/members",
    .requestName = "org members",
    .fixed = {{"scope", "current"}}};
// Uses the same endpoint as org members; only the fixed scope value differs, and both always send
// a limit.
const CommandDefinition kOrgSubtreeMembers{
    .words = {"org", "subtree-members"},
    .values = {kLimit},
    .usage = "Usage: quellmarch org subtree-members [--limit <n>] --json",
    .path = "/api/cli/org/members",
    .requestName = "org subtree-members",
    .fixed = {{"scope", "subtree"}}};
// The limit is always sent: either the typed value held to the directory bounds, or their
// fallback.
const CommandDefinition kMembersList{
    .words = {"members", "list"},
    .values = {kLimit},
    .usage = "Usage: quellmarch members list [--limit <n>] --json",
    .path = "/api/cli/members",
    .requestName = "members"};
// In the canonical shape the query comes right after the command words, then an optional --limit.
// For example, "members search acme --json" sends query=acme with the fallback limit.
const CommandDefinition kMembersSearch{
    .words = {"members", "search"},
    .values = {kFreeQuery, kLimit},
    .usage = "Usage: quellmarch members search <query> [--limit <n>] --json",
    .path = "/api/cli/members/search",
    .requestName = "members search",
    .refusal = "Member search query is required."};

const CommandDefinition kLeadsList{
    .words = {"leads", "list"},
    .values = {kLimit},
    .usage = "Usage: quellmarch leads list [--limit <n>] --json",
    .path = "/api/cli/leads",
    .requestName = "leads list"};
// Shares the endpoint of leads list. Without --query, a --limit word leaves the words in no shape.
// "leads search --json" matches, but it is refused because the query is blank.
const CommandDefinition kLeadsSearch{
    .words = {"leads", "search"},
    .values = {kFlaggedQuery, kLimitAfterQuery},
    .usage = "Usage: quellmarch leads search [--query <query>] [--limit <n>] --json",
    .path = "/api/cli/leads",
    .requestName = "leads",
    .refusal = "Lead search query is required."};

// Flag pairs may come in any order. In "opportunities list --stage S --owner O --json", the five
// words after the command words are an odd count, and each pair starts with one of the command's
// flags.
const CommandDefinition kOpportunitiesList{
    .words = {"opportunities", "list"},
    .layout = ValueLayout::kFlagPairs,
    .values = {filter("--owner", "owner"), filter("--month", "month"), filter("--date-basis", "date_basis"),
               filter("--stage", "stage"), kLimit},
    .usage = "Usage: quellmarch opportunities list [--owner <name>] [--month YYYY-MM] [--date-basis <basis>] "
             "[--stage <stage>] [--limit <n>] --json",
    .path = "/api/cli/opportunities",
    .requestName = "opportunities list"};
// Owner resolution answers a short pick list.
const CommandDefinition kOpportunitiesOwnerResolve{
    .words = {"opportunities", "owner", "resolve"},
    .values = {kFlaggedQuery, {"--limit", "limit", ValueUse::kLimit, Presence::kOptional, kOwnerResolveLimit}},
    .usage = "Usage: quellmarch opportunities owner resolve --query <text> [--limit <n>] --json",
    .path = "/api/cli/opportunities/owners/resolve",
    .requestName = "opportunities owner resolve",
    .refusal = "Owner resolve query is required. Usage: quellmarch opportunities owner resolve --query <text> "
               "[--limit <n>] --json"};
// Uses the same endpoint as opportunities list, but here the query and the limit stand in fixed
// positions, and the limit is read only after --query.
const CommandDefinition kOpportunitiesSearch{
    .words = {"opportunities", "search"},
    .values = {kFlaggedQuery, kLimitAfterQuery},
    .usage = "Usage: quellmarch opportunities search [--query <query>] [--limit <n>] --json",
    .path = "/api/cli/opportunities",
    .requestName = "opportunities",
    .refusal = "Opportunity search query is required."};
// There is no usage line, so the three flags must come in this order, each with a value:
// "opportunities summary --org X --month M --stage S --json".
const CommandDefinition kOpportunitiesSummary{
    .words = {"opportunities", "summary"},
    .values = {kOrg, kMonth, {"--stage", "stage", ValueUse::kTrimmedText, Presence::kRequired, {}}},
    .path = "/api/cli/opportunities/summary",
    .requestName = "opportunities summary",
    .refusal = "Organization, month, and stage are required."};
// Revenue is the summary of won deals; no word can change what is asked for.
const CommandDefinition kRevenueSummary{
    .words = {"revenue", "summary"},
    .values = {kOrg, kMonth},
    .path = "/api/cli/opportunities/summary",
    .requestName = "revenue summary",
    .fixed = {{"stage", "closed_won"}, {"metric", "realized_revenue"}},
    .refusal = "Organization and month are required."};

// --days goes through the limit rule with its own bounds and is sent under the key days; when
// absent, the bounds' fallback is sent.
const CommandDefinition kContractsRenewals{
    .words = {"contracts", "renewals"},
    .values = {{"--days", "days", ValueUse::kLimit, Presence::kOptional, kRenewalDays}},
    .usage = "Usage: quellmarch contracts renewals [--days <n>] --json",
    .path = "/api/cli/contracts/renewals",
    .requestName = "contract renewals"};
// Has the same shape as members search: a free query word, then an optional limit.
const CommandDefinition kCustomersSearch{
    .words = {"customers", "search"},
    .values = {kFreeQuery, kLimit},
    .usage = "Usage: quellmarch customers search <query> [--limit <n>] --json",
    .path = "/api/cli/customers",
    .requestName = "customers search",
    .refusal = "Customer search query is required."};
// A blank or white-space-only query word still matches the shape and is then refused with the
// message below.
const CommandDefinition kContactsSearch{
    .words = {"contacts", "search"},
    .values = {kFreeQuery, kLimit},
    .usage = "Usage: quellmarch contacts search <query> [--limit <n>] --json",
    .path = "/api/cli/contacts",
    .requestName = "contacts search",
    .refusal = "Contact search query is required."};
const CommandDefinition kPartnersList{
    .words = {"partners", "list"},
    .values = {kLimit},
    .usage = "Usage: quellmarch partners list [--limit <n>] --json",
    .path = "/api/cli/partners",
    .requestName = "partners list"};
// The partner list and search share one endpoint; the search also sends the collapsed query.
const CommandDefinition kPartnersSearch{
    .words = {"partners", "search"},
    .values = {kFreeQuery, kLimit},
    .usage = "Usage: quellmarch partners search <query> [--limit <n>] --json",
    .path = "/api/cli/partners",
    .requestName = "partners search",
    .refusal = "Partner search query is required."};

// The scope word names the command, the request and the scope asked for.
const CommandDefinition kPerformanceMine{
    .words = {"performance", "mine"},
    .values = {kPeriod},
    .path = "/api/cli/performance",
    .requestName = "performance mine",
    .fixed = {{"scope", "mine"}},
    .refusal = "Performance period is required."};
// --period is required and there is no usage line, so the only shape is the command words,
// --period, its value and --json.
const CommandDefinition kPerformanceTeam{
    .words = {"performance", "team"},
    .values = {kPeriod},
    .path = "/api/cli/performance",
    .requestName = "performance team",
    .fixed = {{"scope", "team"}},
    .refusal = "Performance period is required."};
const CommandDefinition kPerformanceCompany{
    .words = {"performance", "company"},
    .values = {kPeriod},
    .path = "/api/cli/performance",
    .requestName = "performance company",
    .fixed = {{"scope", "company"}},
    .refusal = "Performance period is required."};

// The question is the single word after ask, so a question of several words must reach the program
// as one argument to match.
const CommandDefinition kAskJson{
    .words = {"ask"},
    .values = {kQuestion},
    .path = "/api/cli/ask",
    .requestName = "ask",
    .refusal = "Question is required."};
// The PDF form only asks for another format; the answer is still an envelope.
const CommandDefinition kAskPdf{
    .words = {"ask"},
    .values = {kQuestion},
    .lastWord = "--pdf",
    .path = "/api/cli/ask",
    .requestName = "ask",
    .fixed = {{"format", "pdf"}},
    .refusal = "Question is required."};

const CommandDefinition kTodosList{
    .words = {"todos", "list"},
    .layout = ValueLayout::kFlagPairs,
    .values = {filter("--scope", "scope"), filter("--due-from", "due_from"), filter("--due-to", "due_to"),
               filter("--opportunity-linked", "opportunity_linked"), filter("--status", "status"), kLimit},
    .usage = "Usage: quellmarch todos list [--scope <scope>] [--due-from YYYY-MM-DD] [--due-to YYYY-MM-DD] "
             "[--opportunity-linked true|false] [--status <status>] [--limit <n>] --json",
    .path = "/api/cli/todos",
    .requestName = "todos list"};
// The request is named notifications, not after the command words.
const CommandDefinition kNotificationsUnread{
    .words = {"notifications", "unread"},
    .values = {kLimit},
    .usage = "Usage: quellmarch notifications unread [--limit <n>] --json",
    .path = "/api/cli/notifications/unread",
    .requestName = "notifications"};

// Built on the first call and returned by reference; it holds all 27 definitions declared in the
// header.
const std::vector<const CommandDefinition*>& businessCommands() {
  static const std::vector<const CommandDefinition*> kAll = {
      &kMe, &kOrgCurrent, &kOrgMembers, &kOrgSubtreeMembers, &kMembersList, &kMembersSearch, &kLeadsList,
      &kLeadsSearch, &kOpportunitiesList, &kOpportunitiesOwnerResolve, &kOpportunitiesSearch,
      &kOpportunitiesSummary, &kRevenueSummary, &kContractsRenewals, &kCustomersSearch, &kContactsSearch,
      &kPartnersList, &kPartnersSearch, &kSettingsAlerts, &kActivityToday, &kPerformanceMine, &kPerformanceTeam,
      &kPerformanceCompany, &kAskJson, &kAskPdf, &kTodosList, &kNotificationsUnread,
  };
  return kAll;
}

}  // namespace quellmarch
