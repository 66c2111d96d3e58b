#include "commands/command_definition.h"

#include <algorithm>
#include <optional>

namespace quellmarch {
bool startsWithWords(const Args& args, const std::vector<std::string_view>& words) {
  return args.size() >= words.size() && std::equal(words.begin(), words.end(), args.begin());
}

namespace {

using ValueWords = std::vector<const std::string*>;

/// Reads the words along the command's shapes: the command words, the free
/// word, each flag with its value where a shape has it, and the last word
/// closing the list. One word of look-ahead decides each optional flag, since
/// no flag equals another or the last word. Nothing when the words have none
/// of the shapes.
std::optional<ValueWords> walkFixedPositions(const CommandDefinition& command, const Args& args) {
  if (!startsWithWords(args, command.words)) return std::nullopt;
  ValueWords found(command.values.size(), nullptr);
  std::size_t at = command.words.size();
  bool previousPresent = true;
  for (std::size_t i = 0; i < command.values.size(); ++i) {
    const CommandValue& value = command.values[i];
    bool present = false;
    if (value.flag.empty()) {
      if (at >= args.size()) return std::nullopt;
      found[i] = &args[at];
      at += 1;
      present = true;
    } else if ((value.presence != Presence::kAfterPrevious || previousPresent) && at + 1 < args.size() &&
               args[at] == value.flag) {
      found[i] = &args[at + 1];
      at += 2;
      present = true;
    } else if (value.presence == Presence::kRequired) {
      return std::nullopt;
    }
    previousPresent = present;
  }
  if (at + 1 != args.size() || args[at] != command.lastWord) return std::nullopt;
  return found;
}

/// The command words, then pairs whose flags are all the command's, then the
/// last word. No pair at all is fine, and so are repeats.
bool matchesFlagPairs(const CommandDefinition& command, const Args& args) {
  const std::size_t first = command.words.size();
  if (!startsWithWords(args, command.words) || args.size() <= first || (args.size() - first) % 2 == 0) return false;
  if (args.back() != command.lastWord) return false;
  for (std::size_t i = first; i + 1 < args.size(); i += 2) {
    if (!isCommandFlag(command, args[i])) return false;
  }
  return true;
}

/// The word after the first `flag` among the words between the command words
/// and the last one. A flag whose next word is the last word has no value, and
/// the scan stops there: only the first occurrence of a flag is looked at.
const std::string* firstFlagValue(const CommandDefinition& command, const Args& args, std::string_view flag) {
  for (std::size_t i = command.words.size(); i + 1 < args.size(); ++i) {
    if (args[i] != flag) continue;
    if (i + 2 >= args.size()) return nullptr;
    return &args[i + 1];
  }
  return nullptr;
}

}  // namespace

std::string metaCommandOf(const CommandDefinition& command) {
  std::string meta = "quellmarch";
  for (std::string_view word : command.words) {
    meta += ' ';
    meta += word;
  }
  return meta;
}

bool isCommandFlag(const CommandDefinition& command, std::string_view word) {
  return std::any_of(command.values.begin(), command.values.end(),
                     [&](const CommandValue& value) { return !value.flag.empty() && value.flag == word; });
}

bool takesFreeWord(const CommandDefinition& command) {
  return !command.values.empty() && command.values.front().flag.empty();
}

bool matchesCommand(const CommandDefinition& command, const Args& args) {
  if (command.layout == ValueLayout::kFlagPairs) return matchesFlagPairs(command, args);
  return walkFixedPositions(command, args).has_value();
}

std::vector<const std::string*> commandValueWords(const CommandDefinition& command, const Args& args) {
  if (command.layout == ValueLayout::kFixedPositions) {
    return walkFixedPositions(command, args).value_or(ValueWords(command.values.size(), nullptr));
  }
  ValueWords found;
  for (const CommandValue& value : command.values) found.push_back(firstFlagValue(command, args, value.flag));
  return found;
}

}  // namespace quellmarch
