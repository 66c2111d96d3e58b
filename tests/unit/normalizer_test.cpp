/*
 * Tests normalizeFlexibleJsonArgs, which accepts flags in any position and rebuilds the list in a
 * command's canonical order, and commandMeta, which turns a word list into a command label. A
 * reordered list must come back with an empty error message. A refused list must come back
 * unchanged, with the command words and either that command's usage line or a request for the
 * canonical form. The last test checks the business command table the normalizer relies on: its
 * usage lines must match the command and no row's words may shadow another's.
 */
#include <gtest/gtest.h>

#include "cli/normalizer.h"
#include "commands/business_commands.h"

namespace quellmarch {
namespace {

// From the table: in members list, --json moves after --limit 5; a repeated --limit keeps the last
// value, 7; an empty positional is dropped; a value that looks like a flag (--stage --x, --limit
// -3) is kept as the value; and a list that starts with --json is left as given.
TEST(Normalizer, RebuildsCanonicalOrder) {
  // For query sql, --json moves after the SQL source flag and its value. A repeated
  // --no-sensitive-output is kept twice, and a bare --sql-text keeps its place ahead of --json.
  const struct {
    Args in, out;
  } cases[] = {
      {{"members", "list", "--json", "--limit", "5"}, {"members", "list", "--limit", "5", "--json"}},
      {{"todos", "list", "--status", "open", "--json", "--scope", "team"},
       {"todos", "list", "--scope", "team", "--status", "open", "--json"}},
      {{"members", "search", "--limit", "5", "alice", "--json"}, {"members", "search", "alice", "--limit", "5", "--json"}},
      {{"members", "list", "--limit", "5", "--limit", "7", "--json"}, {"members", "list", "--limit", "7", "--json"}},
      {{"members", "list", "--limit", "5"}, {"members", "list", "--limit", "5"}},
      {{"opportunities", "--json"}, {"opportunities", "--json"}},
      {{"--json"}, {"--json"}},
      {{"--json", "opportunities", "list", "--owner", "Kim"}, {"--json", "opportunities", "list", "--owner", "Kim"}},
      {{"opportunities", "list", "--json", "--limit", "-3", "--stage", "--x", "--owner", "Kim"},
       {"opportunities", "list", "--owner", "Kim", "--stage", "--x", "--limit", "-3", "--json"}},
      {{"members", "search", "", "bob", "--json"}, {"members", "search", "bob", "--json"}},
      {{"customers", "search", "--json", "--x"}, {"customers", "search", "--x", "--json"}},
      {{"query", "sql", "--json", "--sql-text-stdin", "--no-sensitive-output"},
       {"query", "sql", "--sql-text-stdin", "--json", "--no-sensitive-output"}},
      {{"query", "sql", "--no-sensitive-output", "--json", "--sql-b64-file", "q.b64", "--no-sensitive-output"},
       {"query", "sql", "--sql-b64-file", "q.b64", "--json", "--no-sensitive-output", "--no-sensitive-output"}},
      {{"query", "sql", "--sql-text", "--json", "--no-sensitive-output"},
       {"query", "sql", "--sql-text", "--json", "--no-sensitive-output"}},
      {{"query", "sql", "--sql-text-stdin", "--no-sensitive-output", "--json"},
       {"query", "sql", "--sql-text-stdin", "--no-sensitive-output", "--json"}},
      {{"query", "sql", "--sql-text", "--sql-b64-stdin", "--json", "--agent-output-file", "o"},
       {"query", "sql", "--sql-text", "--sql-b64-stdin", "--agent-output-file", "o", "--json"}},
  };
  for (const auto& c : cases) {
    const NormalizedArgs r = normalizeFlexibleJsonArgs(c.in);
    // An empty error message is the success signal, and the input list is printed to identify a
    // failing case.
    EXPECT_EQ(r.error.message, "") << ::testing::PrintToString(c.in);
    EXPECT_EQ(r.args, c.out) << ::testing::PrintToString(c.in);
  }
}

// A flag missing its value (--limit followed by --json), a missing or extra positional, or a flag
// the command does not take yields that command's usage line. A duplicated --json yields the
// canonical-form message instead, even for doctor, version and the bare program.
TEST(Normalizer, RefusesWithUsageLineAndMetaCommand) {
  const struct {
    Args in;
    std::string command, message;
  } cases[] = {
      {{"members", "list", "--limit", "--json"}, "quellmarch members list",
       "Invalid command options. Usage: quellmarch members list [--limit <n>] --json"},
      {{"todos", "list", "--due-from", "--due-to", "2024-01-31", "--json"}, "quellmarch todos list",
       "Invalid command options. Usage: quellmarch todos list [--scope <scope>] [--due-from YYYY-MM-DD] "
       "[--due-to YYYY-MM-DD] [--opportunity-linked true|false] [--status <status>] [--limit <n>] --json"},
      {{"members", "search", "--limit", "5", "--json"}, "quellmarch members search",
       "Invalid command options. Usage: quellmarch members search <query> [--limit <n>] --json"},
      {{"members", "search", "alice", "bob", "--json"}, "quellmarch members search",
       "Invalid command options. Usage: quellmarch members search <query> [--limit <n>] --json"},
      {{"org", "members", "extra", "--json"}, "quellmarch org members",
       "Invalid command options. Usage: quellmarch org members [--limit <n>] --json"},
      {{"contracts", "renewals", "--limit", "5", "--json"}, "quellmarch contracts renewals",
       "Invalid command options. Usage: quellmarch contracts renewals [--days <n>] --json"},
      {{"partners", "list", "--json", "--limit"}, "quellmarch partners list",
       "Invalid command options. Usage: quellmarch partners list [--limit <n>] --json"},
      {{"opportunities", "list", "--owner", "--month", "--json"}, "quellmarch opportunities list",
       "Invalid command options. Usage: quellmarch opportunities list [--owner <name>] [--month YYYY-MM] "
       "[--date-basis <basis>] [--stage <stage>] [--limit <n>] --json"},
      {{"members", "list", "--json", "--json"}, "quellmarch members list",
       "Invalid command options. Use the canonical command form."},
      {{"doctor", "--json", "--json"}, "quellmarch doctor", "Invalid command options. Use the canonical command form."},
      {{"version", "--json", "--json"}, "quellmarch version",
       "Invalid command options. Use the canonical command form."},
      {{"--json", "--json"}, "quellmarch", "Invalid command options. Use the canonical command form."},
      {{"query", "sql", "--sql-text", "x", "--json", "--json"}, "quellmarch query sql",
       "Invalid command options. Use the canonical command form."},
  };
  for (const auto& c : cases) {
    const NormalizedArgs r = normalizeFlexibleJsonArgs(c.in);
    // error.command holds the program name and the command words only, never flags or values.
    EXPECT_EQ(r.error.command, c.command) << ::testing::PrintToString(c.in);
    EXPECT_EQ(r.error.message, c.message) << ::testing::PrintToString(c.in);
    EXPECT_EQ(r.args, c.in) << "a refused list comes back unchanged";
  }
}

// commandMeta drops every --json and replaces the word after --sql-text or --sql-b64 with
// <redacted>. --json is removed before redaction, so the SQL text placed after it is still hidden.
// A value-taking flag at the end stays bare. The redacted slot is the next word even when that
// word is another flag, so --sql-b64 hides --sql-text and x survives.
TEST(CommandMeta, NamesWordListsWithoutJsonAndWithRedaction) {
  const struct {
    Args in;
    std::string meta;
  } cases[] = {
      {{}, "quellmarch"},
      {{"help", "--json"}, "quellmarch help"},
      {{"query", "sql", "--sql-text", "--json", "SELECT secret", "--no-sensitive-output"},
       "quellmarch query sql --sql-text <redacted> --no-sensitive-output"},
      {{"query", "sql", "--sql-b64", "--sql-text", "x"}, "quellmarch query sql --sql-b64 <redacted> x"},
      {{"query", "sql", "--sql-text"}, "quellmarch query sql --sql-text"},
      {{"me", "--json", "--no-sensitive-output"}, "quellmarch me --no-sensitive-output"},
  };
  for (const auto& c : cases) EXPECT_EQ(commandMeta(c.in), c.meta);
}

// The normalizer's rows come from the business commands that carry a usage
// line. The line is typed by hand, so it must still name the command's words
// and every one of its flags; and the first row whose words start a list is
// taken, which is only sound while no row's words start another's.
TEST(NormalizerRows, UsageLinesNameTheirCommandAndNoRowHidesAnother) {
  std::vector<const CommandDefinition*> rows;
  for (const CommandDefinition* command : businessCommands()) {
    if (!command->usage.empty()) rows.push_back(command);
  }
  ASSERT_FALSE(rows.empty());
  for (const CommandDefinition* row : rows) {
    const std::string usage(row->usage);
    std::string start = "Usage: quellmarch";
    for (std::string_view word : row->words) start += " " + std::string(word);
    // Taking one character past the words demands a space after them, so a usage for "members
    // list" cannot pass for a command whose last word merely starts with "list".
    EXPECT_EQ(usage.substr(0, start.size() + 1), start + " ") << usage;
    EXPECT_EQ(usage.substr(usage.size() - 7), " --json") << usage;
    for (const CommandValue& value : row->values) {
      if (value.flag.empty()) continue;
      // Values with an empty flag are positionals and are skipped. Each named flag must appear
      // followed by a space, as in "--limit <n>".
      EXPECT_NE(usage.find(std::string(value.flag) + " "), std::string::npos) << usage << " lacks " << value.flag;
    }
    for (const CommandDefinition* other : rows) {
      if (other == row) continue;
      const Args otherWords(other->words.begin(), other->words.end());
      // If another row's words started with this row's words, that list would be matched to this
      // row first.
      EXPECT_FALSE(startsWithWords(otherWords, row->words)) << usage << " hides " << other->usage;
    }
  }
}

}  // namespace
}  // namespace quellmarch
