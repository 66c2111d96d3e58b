// What every business command's definition must hold for the shapes, the
// normalizer's row and the handler's reading worked out from it to be sound.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/business_commands.h"

namespace quellmarch {
namespace {

std::string named(const CommandDefinition& command) {
  std::string name;
  for (std::string_view word : command.words) name += std::string(word) + " ";
  return name + std::string(command.lastWord);
}

// The shapes are read with one word of look-ahead: a flag is taken wherever
// it stands in its turn. That is only sound while no flag equals another
// flag of the command or its last word, the free word comes first, and a
// value that follows another has one before it.
TEST(CommandDefinitions, ShapesCanBeReadWithOneWordOfLookAhead) {
  for (const CommandDefinition* command : businessCommands()) {
    SCOPED_TRACE(named(*command));
    ASSERT_FALSE(command->words.empty());
    std::set<std::string_view> flags;
    for (std::size_t i = 0; i < command->values.size(); ++i) {
      const CommandValue& value = command->values[i];
      EXPECT_FALSE(value.key.empty());
      if (value.flag.empty()) {
        EXPECT_EQ(i, 0u) << "the free word stands right after the command words";
        EXPECT_EQ(command->layout, ValueLayout::kFixedPositions);
        continue;
      }
      EXPECT_TRUE(flags.insert(value.flag).second) << value.flag << " twice";
      EXPECT_NE(value.flag, command->lastWord);
      if (value.presence == Presence::kAfterPrevious) {
        EXPECT_GT(i, 0u);
      }
    }
  }
}

// A command that can refuse has the message to refuse with; one that cannot
// has none, so no message is left unused.
TEST(CommandDefinitions, RequiredValuesComeWithTheirRefusal) {
  for (const CommandDefinition* command : businessCommands()) {
    SCOPED_TRACE(named(*command));
    bool refuses = false;
    for (const CommandValue& value : command->values) {
      refuses = refuses || value.use == ValueUse::kCollapsedText || value.use == ValueUse::kTrimmedText;
      if (value.use == ValueUse::kLimit) {
        EXPECT_GT(value.bounds.fallback, 0);
      }
    }
    EXPECT_EQ(!command->refusal.empty(), refuses);
    EXPECT_FALSE(command->path.empty());
    EXPECT_FALSE(command->requestName.empty());
  }
}

}  // namespace
}  // namespace quellmarch
