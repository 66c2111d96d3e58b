// A read command described as data: which words hold its values, how each is
// cleaned, what it refuses without, and the one GET it turns into.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/token_store.h"
#include "base/args.h"
#include "commands/limit_rule.h"
#include "config/env_lookup.h"
#include "net/http_doer.h"
#include "output/writer.h"

namespace quellmarch {

/// Free text is either collapsed (every white-space run becomes one blank,
/// the ends go) or trimmed (only the ends go; inner white space is kept).
enum class Cleaning { Collapse, Trim };

/// A required text value at a fixed word position (counted from 1).
struct TextValue {
  std::string key;
  std::size_t position = 0;
  Cleaning cleaning = Cleaning::Trim;
  /// The flag that must stand just before the value; empty when the word is
  /// positional.
  std::string flag;
  /// The word counts in which the value is present; empty means any count
  /// that reaches the position.
  std::vector<std::size_t> wordCounts;
};

/// A limit (or day count) that is read only in the one shape that carries it:
/// exactly `wordCount` words with `flag` just before `position`.
struct LimitValue {
  std::string key;
  std::size_t wordCount = 0;
  std::size_t position = 0;
  std::string flag;
  LimitBounds bounds{};
};

struct BusinessRead {
  std::string command;      ///< meta command of local failures
  std::string path;         ///< endpoint under /api/cli/
  std::string requestName;  ///< names the request when it cannot be built
  std::vector<std::pair<std::string, std::string>> fixed;  ///< values no word can change
  std::vector<TextValue> required;
  std::string refusal;      ///< message when any required value is blank
  std::optional<LimitValue> limit;
};

/// The cleaned text of `value`, empty when the words do not carry it.
std::string textValueFromArgs(const Args& args, const TextValue& value);

/// The number to send for `limit`: its fallback when the shape does not fit.
std::int64_t limitValueFromArgs(const Args& args, const LimitValue& limit);

/// Refuses locally when a required value is blank (before any configuration,
/// keychain or network use); otherwise makes the command's one request.
int executeBusinessRead(const BusinessRead& read, Writer& out, const Args& args, const EnvMap* env,
                        TokenStore* store, HttpDoer& client);

}  // namespace quellmarch
