#include "cli/normalizer.h"

#include <algorithm>
#include <map>

namespace quellmarch {
namespace {

constexpr std::string_view kJSON = "--json";
constexpr std::string_view kNoSensitiveOutput = "--no-sensitive-output";

const std::vector<flexibleCommandDef>& FlexibleCommandTable() {
  static const std::vector<flexibleCommandDef> table = {
      {"quellmarch org members", {"org", "members"}, false, {"--limit"},
       "Usage: quellmarch org members [--limit <n>] --json"},
      {"quellmarch org subtree-members", {"org", "subtree-members"}, false, {"--limit"},
       "Usage: quellmarch org subtree-members [--limit <n>] --json"},
      {"quellmarch members list", {"members", "list"}, false, {"--limit"},
       "Usage: quellmarch members list [--limit <n>] --json"},
      {"quellmarch members search", {"members", "search"}, true, {"--limit"},
       "Usage: quellmarch members search <query> [--limit <n>] --json"},
      {"quellmarch leads list", {"leads", "list"}, false, {"--limit"},
       "Usage: quellmarch leads list [--limit <n>] --json"},
      {"quellmarch leads search", {"leads", "search"}, false, {"--query", "--limit"},
       "Usage: quellmarch leads search [--query <query>] [--limit <n>] --json"},
      {"quellmarch opportunities list", {"opportunities", "list"}, false,
       {"--owner", "--month", "--date-basis", "--stage", "--limit"},
       "Usage: quellmarch opportunities list [--owner <name>] [--month YYYY-MM] [--date-basis <basis>] "
       "[--stage <stage>] [--limit <n>] --json"},
      {"quellmarch opportunities owner resolve", {"opportunities", "owner", "resolve"}, false,
       {"--query", "--limit"}, "Usage: quellmarch opportunities owner resolve --query <text> [--limit <n>] --json"},
      {"quellmarch opportunities search", {"opportunities", "search"}, false, {"--query", "--limit"},
       "Usage: quellmarch opportunities search [--query <query>] [--limit <n>] --json"},
      {"quellmarch todos list", {"todos", "list"}, false,
       {"--scope", "--due-from", "--due-to", "--opportunity-linked", "--status", "--limit"},
       "Usage: quellmarch todos list [--scope <scope>] [--due-from YYYY-MM-DD] [--due-to YYYY-MM-DD] "
       "[--opportunity-linked true|false] [--status <status>] [--limit <n>] --json"},
      {"quellmarch notifications unread", {"notifications", "unread"}, false, {"--limit"},
       "Usage: quellmarch notifications unread [--limit <n>] --json"},
      {"quellmarch contracts renewals", {"contracts", "renewals"}, false, {"--days"},
       "Usage: quellmarch contracts renewals [--days <n>] --json"},
      {"quellmarch customers search", {"customers", "search"}, true, {"--limit"},
       "Usage: quellmarch customers search <query> [--limit <n>] --json"},
      {"quellmarch contacts search", {"contacts", "search"}, true, {"--limit"},
       "Usage: quellmarch contacts search <query> [--limit <n>] --json"},
      {"quellmarch partners list", {"partners", "list"}, false, {"--limit"},
       "Usage: quellmarch partners list [--limit <n>] --json"},
      {"quellmarch partners search", {"partners", "search"}, true, {"--limit"},
       "Usage: quellmarch partners search <query> [--limit <n>] --json"},
  };
  return table;
}

bool StartsWithQuerySQL(const Args& args) { return args.size() >= 2 && args[0] == "query" && args[1] == "sql"; }

/// Source flags that take the next word as their value.
bool IsValueTakingSourceFlag(std::string_view word) {
  return word == "--sql-b64" || word == "--sql-text" || word == "--sql-b64-file" || word == "--sql-text-file";
}

}  // namespace

bool hasPrefixArgs(const Args& args, const std::vector<std::string_view>& prefix) {
  if (args.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), args.begin());
}

const flexibleCommandDef* flexibleCommandDefinition(const Args& args) {
  for (const flexibleCommandDef& def : FlexibleCommandTable()) {
    if (hasPrefixArgs(args, def.prefix)) return &def;
  }
  return nullptr;
}

bool isKnownFlexibleFlag(const flexibleCommandDef& def, std::string_view word) {
  return std::find(def.flagOrder.begin(), def.flagOrder.end(), word) != def.flagOrder.end();
}

bool isQuerySQLSourceFlag(std::string_view word) {
  return IsValueTakingSourceFlag(word) || word == "--sql-b64-stdin" || word == "--sql-text-stdin";
}

NormalizedArgs normalizeFlexibleReadOnlyArgs(const Args& args, const flexibleCommandDef& def) {
  const auto fail = [&] {
    return NormalizedArgs{args, {std::string(def.command), "Invalid command options. " + std::string(def.usage)}};
  };
  std::map<std::string_view, std::string> values;
  std::string freeWord;
  for (std::size_t i = def.prefix.size(); i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == kJSON) continue;
    const bool isFlag = isKnownFlexibleFlag(def, word);
    if (def.positional && freeWord.empty() && !isFlag) {
      freeWord = word;
      continue;
    }
    if (!isFlag) return fail();
    if (i + 1 >= args.size() || args[i + 1] == kJSON || isKnownFlexibleFlag(def, args[i + 1])) return fail();
    values[*std::find(def.flagOrder.begin(), def.flagOrder.end(), word)] = args[i + 1];
    ++i;
  }
  if (def.positional && freeWord.empty()) return fail();

  NormalizedArgs result;
  result.args.assign(def.prefix.begin(), def.prefix.end());
  if (def.positional) result.args.push_back(freeWord);
  for (std::string_view flag : def.flagOrder) {
    auto it = values.find(flag);
    if (it == values.end()) continue;
    result.args.emplace_back(flag);
    result.args.push_back(it->second);
  }
  result.args.emplace_back(kJSON);
  return result;
}

Args normalizeFlexibleQuerySQLArgs(const Args& args) {
  Args kept{"query", "sql"};
  std::size_t setAside = 0;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == kJSON) continue;
    if (word == kNoSensitiveOutput) {
      ++setAside;
      continue;
    }
    kept.push_back(word);
    if (IsValueTakingSourceFlag(word) && i + 1 < args.size()) {
      const std::string& next = args[i + 1];
      if (next != kJSON && next != kNoSensitiveOutput && !isQuerySQLSourceFlag(next)) {
        kept.push_back(next);
        ++i;
      }
    }
  }
  kept.emplace_back(kJSON);
  kept.insert(kept.end(), setAside, std::string(kNoSensitiveOutput));
  return kept;
}

NormalizedArgs normalizeFlexibleJSONArgs(const Args& args) {
  const auto jsonCount = std::count(args.begin(), args.end(), kJSON);
  if (jsonCount == 0) return {args, {}};
  if (jsonCount >= 2) {
    return {args, {flexibleCommandMeta(args), "Invalid command options. Use the canonical command form."}};
  }
  if (StartsWithQuerySQL(args)) {
    if (args.back() == kJSON) return {args, {}};
    return {normalizeFlexibleQuerySQLArgs(args), {}};
  }
  if (const flexibleCommandDef* def = flexibleCommandDefinition(args)) {
    return normalizeFlexibleReadOnlyArgs(args, *def);
  }
  return {args, {}};
}

std::string flexibleCommandMeta(const Args& args) {
  if (const flexibleCommandDef* def = flexibleCommandDefinition(args)) return std::string(def->command);
  if (StartsWithQuerySQL(args)) return "quellmarch query sql";
  return commandMeta(args);
}

std::string commandMeta(const Args& args) {
  std::string meta = "quellmarch";
  bool redactNext = false;
  for (const std::string& word : args) {
    if (word == kJSON) continue;
    if (redactNext) {
      meta += " <redacted>";
      redactNext = false;
      continue;
    }
    meta += ' ';
    meta += word;
    redactNext = word == "--sql-b64" || word == "--sql-text";
  }
  return meta;
}

}  // namespace quellmarch
