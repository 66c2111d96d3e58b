/*
 * Puts an argument list that holds exactly one --json into the canonical order the rule table
 * matches, or refuses it. A list without --json passes through untouched, and two or more --json
 * are refused with BAD_REQUEST. query sql keeps its words but moves --json ahead of any
 * --no-sensitive-output. A business command with a usage line is rebuilt from its definition.
 */
#include "cli/normalizer.h"

#include <algorithm>
#include <map>

#include "agent_query/sql_payload.h"
#include "commands/business_commands.h"

namespace quellmarch {
namespace {

constexpr std::string_view kJson = "--json";
constexpr std::string_view kNoSensitiveOutput = "--no-sensitive-output";

/// The normalizer's rows: the business commands that carry a usage line.
bool isFlexible(const CommandDefinition& def) { return !def.usage.empty(); }

bool startsWithQuerySql(const Args& args) { return args.size() >= 2 && args[0] == "query" && args[1] == "sql"; }

/// The business command with a usage line whose words start `args`; no two
/// such commands start alike, so at most one fits.
const CommandDefinition* flexibleCommandDefinition(const Args& args) {
  for (const CommandDefinition* def : businessCommands()) {
    if (isFlexible(*def) && startsWithWords(args, def->words)) return def;
  }
  return nullptr;
}

/// Rebuilds a command's words: its command words, its free word, each of its
/// flags that was given (the last value typed), in the definition's order,
/// then --json.
NormalizedArgs normalizeFlexibleReadOnlyArgs(const Args& args, const CommandDefinition& def) {
  const auto fail = [&] {
    return NormalizedArgs{args, {metaCommandOf(def), "Invalid command options. " + std::string(def.usage)}};
  };
  const bool positional = takesFreeWord(def);
  std::map<std::string_view, std::string> values;
  std::string freeWord;
  for (std::size_t i = def.words.size(); i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == kJson) continue;
    const bool isFlag = isCommandFlag(def, word);
    // The first non-flag word becomes the free word: "members search --limit 5 acme --json"
    // becomes "members search acme --limit 5 --json".
    if (positional && freeWord.empty() && !isFlag) {
      freeWord = word;
      continue;
    }
    if (!isFlag) return fail();
    // A flag needs a value that is neither --json nor a flag of this command; a repeated flag
    // overwrites the map entry, so the last value typed is kept.
    if (i + 1 >= args.size() || args[i + 1] == kJson || isCommandFlag(def, args[i + 1])) return fail();
    values[word] = args[i + 1];
    ++i;
  }
  if (positional && freeWord.empty()) return fail();

  NormalizedArgs result;
  result.args.assign(def.words.begin(), def.words.end());
  if (positional) result.args.push_back(freeWord);
  for (const CommandValue& value : def.values) {
    // The free word's entry has no flag and was already placed above, so it is skipped here.
    auto it = value.flag.empty() ? values.end() : values.find(value.flag);
    if (it == values.end()) continue;
    result.args.emplace_back(value.flag);
    result.args.push_back(it->second);
  }
  result.args.emplace_back(kJson);
  return result;
}

Args normalizeFlexibleQuerySqlArgs(const Args& args) {
  Args kept{"query", "sql"};
  std::size_t setAside = 0;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == kJson) continue;
    // Each --no-sensitive-output is counted here and put back after --json, as many times as it
    // appeared.
    if (word == kNoSensitiveOutput) {
      ++setAside;
      continue;
    }
    kept.push_back(word);
    // A value-taking source option keeps its next word only when that word is not --json,
    // --no-sensitive-output or another source option; otherwise the option stands alone.
    if (sqlSourceTakesValue(word) && i + 1 < args.size()) {
      const std::string& next = args[i + 1];
      if (next != kJson && next != kNoSensitiveOutput && !isSqlSourceOption(next)) {
        kept.push_back(next);
        ++i;
      }
    }
  }
  kept.emplace_back(kJson);
  kept.insert(kept.end(), setAside, std::string(kNoSensitiveOutput));
  return kept;
}

std::string flexibleCommandMeta(const Args& args) {
  if (const CommandDefinition* def = flexibleCommandDefinition(args)) return metaCommandOf(*def);
  if (startsWithQuerySql(args)) return "quellmarch query sql";
  return commandMeta(args);
}

}  // namespace

NormalizedArgs normalizeFlexibleJsonArgs(const Args& args) {
  const auto jsonCount = std::count(args.begin(), args.end(), kJson);
  if (jsonCount == 0) return {args, {}};
  if (jsonCount >= 2) {
    return {args, {flexibleCommandMeta(args), "Invalid command options. Use the canonical command form."}};
  }
  if (startsWithQuerySql(args)) {
    // A list that already ends in --json keeps the query sql words as typed.
    if (args.back() == kJson) return {args, {}};
    return {normalizeFlexibleQuerySqlArgs(args), {}};
  }
  if (const CommandDefinition* def = flexibleCommandDefinition(args)) {
    return normalizeFlexibleReadOnlyArgs(args, *def);
  }
  // Words that match no flexible command pass through, for the rule table to accept or report as
  // unknown.
  return {args, {}};
}

std::string commandMeta(const Args& args) {
  std::string meta = "quellmarch";
  bool redactNext = false;
  for (const std::string& word : args) {
    if (word == kJson) continue;
    if (redactNext) {
      meta += " <redacted>";
      redactNext = false;
      continue;
    }
    meta += ' ';
    meta += word;
    // When this word's value is a SQL payload, the next word is written as <redacted> instead.
    redactNext = sqlSourceValueIsPayload(word);
  }
  return meta;
}

}  // namespace quellmarch
