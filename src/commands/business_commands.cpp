#include "commands/business_commands.h"

#include "output/not_built.h"

namespace quellmarch {

// Placeholders until the business commands are built.
int executeOrgMembers(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch org members"); }
int executeOrgSubtreeMembers(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch org subtree-members"); }
int executeMembersList(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch members list"); }
int executeMembersSearch(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch members search"); }
int executeLeadsList(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch leads list"); }
int executeLeadsSearch(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch leads search"); }
int executeOpportunitiesList(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch opportunities list"); }
int executeOpportunitiesOwnerResolve(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch opportunities owner resolve"); }
int executeOpportunitiesSearch(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch opportunities search"); }
int executeOpportunitiesSummary(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch opportunities summary"); }
int executeRevenueSummary(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch revenue summary"); }
int executeContractsRenewals(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch contracts renewals"); }
int executeCustomersSearch(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch customers search"); }
int executeContactsSearch(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch contacts search"); }
int executePartnersList(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch partners list"); }
int executePartnersSearch(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch partners search"); }
int executeAskJSON(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch ask"); }
int executeAskPDF(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch ask"); }
int executeTodosList(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch todos list"); }
int executeNotificationsUnread(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch notifications unread"); }
int executePerformance(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&, const std::string& scope) { return answerNotBuilt(out, "quellmarch performance " + scope); }
int executeOrgCurrent(Writer& out, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch org current"); }
int executeSettingsAlerts(Writer& out, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch settings alerts"); }
int executeActivityToday(Writer& out, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch activity today"); }

}  // namespace quellmarch
