// A business command written down once, as data: its words, the values its
// words carry and where they stand, the usage line quoted when its words
// cannot be put in order, and the one GET it turns into. The rule table's
// test, the normalizer's row and the handler's reading of the words are all
// worked out from the definition, so none of them can drift from the others.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/args.h"
#include "commands/limit_rule.h"

namespace quellmarch {

/// Where a value must, may or may not stand in the command's shapes.
enum class Presence {
  kRequired,       ///< in every shape
  kOptional,       ///< in some shapes, not in others
  kAfterPrevious,  ///< only in the shapes that also hold the value before it
};

/// What a value word becomes in the request.
enum class ValueUse {
  kCollapsedText,  ///< every white-space run one blank, the ends gone; blank refuses the command
  kTrimmedText,    ///< only the ends trimmed; blank refuses the command
  kOptionalText,   ///< only the ends trimmed; blank is not sent at all
  kLimit,          ///< a number held to `bounds`; their fallback when none was typed
};

struct CommandValue {
  /// The flag just before the value; empty for the free word, which stands
  /// right after the command words.
  std::string_view flag{};
  std::string_view key{};  ///< the query key it is sent under
  ValueUse use = ValueUse::kTrimmedText;
  Presence presence = Presence::kOptional;
  LimitBounds bounds{};  ///< for ValueUse::kLimit only
};

/// How the values stand among the words.
enum class ValueLayout {
  /// One word list per combination the presences allow: the free word, then
  /// each flag that is there followed by its value, in the definition's
  /// order. A value is read at the position that shape gives it, whatever the
  /// word there looks like, and is never searched for.
  kFixedPositions,
  /// Flag and value pairs of the definition's flags, in any order and
  /// repeated or not. A value is the word after the first occurrence of its
  /// flag that is not followed by the last word.
  kFlagPairs,
};

struct CommandDefinition {
  std::vector<std::string_view> words{};  ///< the command words; "quellmarch" and they name the command
  ValueLayout layout = ValueLayout::kFixedPositions;
  std::vector<CommandValue> values{};  ///< in canonical order
  std::string_view lastWord = "--json";
  /// The usage line of a command whose words the normalizer puts in order;
  /// empty for one whose words must already come in their canonical order.
  std::string_view usage{};
  std::string_view path{};  ///< endpoint under /api/cli/
  std::string_view requestName{};  ///< names the request when it cannot be built
  std::vector<std::pair<std::string_view, std::string_view>> fixed{};  ///< query values no word can change
  std::string_view refusal{};  ///< message when a required value is blank
};

/// "quellmarch" and the command words, each after one blank: the meta command
/// of the command's own failures.
std::string metaCommandOf(const CommandDefinition& command);

/// True when `args` begins with `words`.
bool startsWithWords(const Args& args, const std::vector<std::string_view>& words);

/// True when `word` is one of the command's flags.
bool isCommandFlag(const CommandDefinition& command, std::string_view word);

/// True when the command takes a free word; it is then the first value.
bool takesFreeWord(const CommandDefinition& command);

/// True when `args` has one of the command's shapes.
bool matchesCommand(const CommandDefinition& command, const Args& args);

/// The word each of the command's values has in `args` (null where the words
/// do not carry it), for words that have one of the command's shapes.
std::vector<const std::string*> commandValueWords(const CommandDefinition& command, const Args& args);

}  // namespace quellmarch
