// The word-list shapes of the command rules. Each predicate tests the word
// count first, then the fixed words; free values are never looked at.
#pragma once

#include <initializer_list>
#include <string_view>

#include "base/args.h"

namespace quellmarch {

/// A shape: fixed words, with kAnyWord standing for one free word.
using Shape = std::initializer_list<std::string_view>;
/// Stands for exactly one word of any content in a shape.
inline constexpr std::string_view kAnyWord{"\0*", 2};

/// True when `args` has exactly the shape's word count and every fixed word.
bool matchesShape(const Args& args, Shape shape);
/// True when `args` is exactly `words` (no free words).
bool matches(const Args& args, Shape words);

bool isSchemaCatalogCommand(const Args& args);
bool isSchemaDescribeCommand(const Args& args);
bool isOrgMembersCommand(const Args& args);
bool isOrgSubtreeMembersCommand(const Args& args);
bool isMembersListCommand(const Args& args);
bool isMembersSearchCommand(const Args& args);
bool isLeadsListCommand(const Args& args);
bool isLeadsSearchCommand(const Args& args);
bool isOpportunitiesListCommand(const Args& args);
bool isOpportunitiesOwnerResolveCommand(const Args& args);
bool isOpportunitiesSearchCommand(const Args& args);
bool isOpportunitiesSummaryCommand(const Args& args);
bool isRevenueSummaryCommand(const Args& args);
bool isContractsRenewalsCommand(const Args& args);
bool isCustomersSearchCommand(const Args& args);
bool isContactsSearchCommand(const Args& args);
bool isPartnersListCommand(const Args& args);
bool isPartnersSearchCommand(const Args& args);
bool isPerformanceMineCommand(const Args& args);
bool isPerformanceTeamCommand(const Args& args);
bool isPerformanceCompanyCommand(const Args& args);
bool isAskJSONCommand(const Args& args);
bool isAskPDFCommand(const Args& args);
bool isTodosListCommand(const Args& args);
bool isNotificationsUnreadCommand(const Args& args);
bool isQuerySQLInvocation(const Args& args);

}  // namespace quellmarch
