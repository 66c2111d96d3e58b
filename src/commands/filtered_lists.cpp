// The two lists whose filters come as flag/value pairs in any order. They
// scan the words for each flag instead of trusting fixed positions, so a
// list that was typed in another order asks for the same thing.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/business_commands.h"
#include "commands/limit_rule.h"
#include "net/request_path.h"
#include "platform/unicode_text.h"

namespace quellmarch {
namespace {

struct Filter {
  std::string_view flag;
  std::string_view key;
};

struct FilteredList {
  std::string_view command;
  std::string_view path;
  std::string_view requestName;
  std::vector<Filter> filters;  ///< in the order the help text lists them
};

const FilteredList kOpportunitiesList{"quellmarch opportunities list",
                                      "/api/cli/opportunities",
                                      "opportunities list",
                                      {{"--owner", "owner"},
                                       {"--month", "month"},
                                       {"--date-basis", "date_basis"},
                                       {"--stage", "stage"}}};

const FilteredList kTodosList{"quellmarch todos list",
                              "/api/cli/todos",
                              "todos list",
                              {{"--scope", "scope"},
                               {"--due-from", "due_from"},
                               {"--due-to", "due_to"},
                               {"--opportunity-linked", "opportunity_linked"},
                               {"--status", "status"}}};

/// The word after the first `flag` among the words between the command words
/// and the last one. A flag whose next word is the last word (the final
/// --json) has no value, and the scan stops there: only the first occurrence
/// of a flag is ever looked at.
std::optional<std::string_view> firstFlagValue(const Args& args, std::string_view flag) {
  for (std::size_t i = 2; i + 1 < args.size(); ++i) {
    if (args[i] != flag) continue;
    if (i + 2 >= args.size()) return std::nullopt;
    return std::string_view(args[i + 1]);
  }
  return std::nullopt;
}

/// Sets `key` to the flag's trimmed value; a blank value is not sent at all.
void setOptionalValueFromArgs(QueryValues& values, const Args& args, std::string_view flag, std::string_view key) {
  const std::optional<std::string_view> value = firstFlagValue(args, flag);
  if (!value) return;
  std::string trimmed = TrimWhiteSpace(*value);
  if (!trimmed.empty()) values[std::string(key)] = {std::move(trimmed)};
}

std::int64_t scannedLimitFromArgs(const Args& args) {
  const std::optional<std::string_view> value = firstFlagValue(args, "--limit");
  return value ? normalizeBusinessDirectoryLimit(*value) : kDirectoryLimit.fallback;
}

int executeFilteredList(const FilteredList& list, Writer& out, const Args& args, const EnvMap* env,
                        TokenStore* store, HttpDoer& client) {
  QueryValues values;
  values["limit"] = {std::to_string(scannedLimitFromArgs(args))};
  for (const Filter& filter : list.filters) setOptionalValueFromArgs(values, args, filter.flag, filter.key);
  return executeAuthenticatedGet(out, env, store, client, std::string(list.command), std::string(list.path),
                                 &values, std::string(list.requestName));
}

}  // namespace

int executeOpportunitiesList(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeFilteredList(kOpportunitiesList, out, args, env, store, client);
}

int executeTodosList(Writer& out, const Args& args, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  return executeFilteredList(kTodosList, out, args, env, store, client);
}

}  // namespace quellmarch
