// The read-only business data commands. Each maps its words to one GET of the
// shared request path.
#pragma once

#include "auth/token_store.h"
#include "base/args.h"
#include "config/env_lookup.h"
#include "net/http_doer.h"
#include "output/writer.h"

namespace quellmarch {

using BusinessHandler = int (*)(Writer& out, const Args& args, const EnvMap* env, TokenStore* store,
                                HttpDoer& client);

int executeOrgMembers(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeOrgSubtreeMembers(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeMembersList(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeMembersSearch(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeLeadsList(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeLeadsSearch(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeOpportunitiesList(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeOpportunitiesOwnerResolve(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeOpportunitiesSearch(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeOpportunitiesSummary(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeRevenueSummary(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeContractsRenewals(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeCustomersSearch(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeContactsSearch(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executePartnersList(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executePartnersSearch(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeAskJSON(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeAskPDF(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeTodosList(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executeNotificationsUnread(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&);
int executePerformance(Writer&, const Args&, const EnvMap*, TokenStore*, HttpDoer&, const std::string& scope);

int executeOrgCurrent(Writer&, const EnvMap*, TokenStore*, HttpDoer&);
int executeSettingsAlerts(Writer&, const EnvMap*, TokenStore*, HttpDoer&);
int executeActivityToday(Writer&, const EnvMap*, TokenStore*, HttpDoer&);

}  // namespace quellmarch
