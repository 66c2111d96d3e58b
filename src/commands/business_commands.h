// The business data commands, each one definition (see command_definition.h).
// The rule table gives each its place among the rules; the normalizer takes
// the ones with a usage line.
#pragma once

#include <vector>

#include "commands/command_definition.h"

namespace quellmarch {

extern const CommandDefinition kMe;
extern const CommandDefinition kOrgCurrent;
extern const CommandDefinition kOrgMembers;
extern const CommandDefinition kOrgSubtreeMembers;
extern const CommandDefinition kMembersList;
extern const CommandDefinition kMembersSearch;
extern const CommandDefinition kLeadsList;
extern const CommandDefinition kLeadsSearch;
extern const CommandDefinition kOpportunitiesList;
extern const CommandDefinition kOpportunitiesOwnerResolve;
extern const CommandDefinition kOpportunitiesSearch;
extern const CommandDefinition kOpportunitiesSummary;
extern const CommandDefinition kRevenueSummary;
extern const CommandDefinition kContractsRenewals;
extern const CommandDefinition kCustomersSearch;
extern const CommandDefinition kContactsSearch;
extern const CommandDefinition kPartnersList;
extern const CommandDefinition kPartnersSearch;
extern const CommandDefinition kSettingsAlerts;
extern const CommandDefinition kActivityToday;
extern const CommandDefinition kPerformanceMine;
extern const CommandDefinition kPerformanceTeam;
extern const CommandDefinition kPerformanceCompany;
extern const CommandDefinition kAskJson;
extern const CommandDefinition kAskPdf;
extern const CommandDefinition kTodosList;
extern const CommandDefinition kNotificationsUnread;

/// Every definition above.
const std::vector<const CommandDefinition*>& businessCommands();

}  // namespace quellmarch
