/*
 * Tests the outer behaviour of executeWithOptions: failures it reports before any command reaches
 * the token store, exit status 0 for answers made locally, exit 1 when the writer loses or refuses
 * the answer, and exactly one line of output for malformed or huge argument lists. The execute
 * helper runs words with an empty environment map and returns the output, exit status and write
 * count together. The two writer tests use writers that reject or lose bytes, to show that a
 * successful answer counts only once it has reached the reader.
 */
#include <gtest/gtest.h>

#include "cli/runner.h"
#include "support/agent_query_texts.h"
#include "support/expected_envelopes.h"
#include "support/fakes.h"

namespace quellmarch {
namespace {

using test::failureLine;
using test::kAcknowledgementRefusal;

// out is everything written, status the exit code, and writes the number of write calls.
struct RunOutcome {
  std::string out;
  int status;
  int writes;
};

// The store defaults to nullptr for cases that never reach one.
RunOutcome execute(const Args& words, test::FakeTokenStore* store = nullptr) {
  StringWriter out;
  const EnvMap env;
  const int status = executeWithOptions(words, out, &env, store);
  return {out.str(), status, out.writes()};
}

// Empty words, "help --json" and "-h" are all unknown commands. A repeated --json and a --limit
// without a number are option errors with their own messages.
TEST(Runner, FailuresOfTheRunnerItself) {
  const struct {
    Args words;
    std::string line;
  } cases[] = {
      {{}, failureLine("quellmarch", "NOT_FOUND", "Unknown command.")},
      {{"help", "--json"}, failureLine("quellmarch help", "NOT_FOUND", "Unknown command.")},
      {{"-h"}, failureLine("quellmarch -h", "NOT_FOUND", "Unknown command.")},
      {{"me", "--json", "--no-sensitive-output"},
       failureLine("quellmarch me --no-sensitive-output", "NOT_FOUND", "Unknown command.")},
      {{"leads", "list", "--json", "--json"},
       failureLine("quellmarch leads list", "BAD_REQUEST", "Invalid command options. Use the canonical command form.")},
      {{"members", "list", "--limit", "--json"},
       failureLine("quellmarch members list", "BAD_REQUEST",
                   "Invalid command options. Usage: quellmarch members list [--limit <n>] --json")},
      {{"schema", "catalog", "--json"},
       failureLine("quellmarch schema catalog", "BAD_REQUEST", kAcknowledgementRefusal)},
      {{"query", "sql", "--sql-text", "SELECT 1", "--no-sensitive-output"},
       failureLine("quellmarch query sql", "BAD_REQUEST", "SQL payload is required.")},
  };
  for (const auto& c : cases) {
    test::FakeTokenStore store;
    const RunOutcome r = execute(c.words, &store);
    EXPECT_EQ(r.out, c.line) << ::testing::PrintToString(c.words);
    EXPECT_EQ(r.status, 1);
    // A zero count shows that each of these failures was decided before any token was loaded.
    EXPECT_EQ(store.loadCalls, 0) << "no command reached the token store";
  }
}

// Help, auth help and version are answered locally, each with status 0 and a single write.
TEST(Runner, LocalAnswersExitZero) {
  for (const Args& words : {Args{"help"}, Args{"auth", "--help"}, Args{"version"}, Args{"version", "--json"}}) {
    const RunOutcome r = execute(words);
    EXPECT_EQ(r.status, 0) << words[0];
    EXPECT_EQ(r.writes, 1) << "one write per answer";
  }
}

TEST(Runner, AnAnswerThatCouldNotBeWrittenFailsTheRun) {
  // These answers exit 0 whatever they say, but only once they are written.
  for (const Args& words : {Args{"help"}, Args{"version"}, Args{"version", "--json"}, Args{"update", "--json"}}) {
    // Built with 0; the checks show it takes no text. The run returns 1 after one call and does
    // not retry.
    test::OutOfMemoryWriter out(0);
    const EnvMap env;
    EXPECT_EQ(executeWithOptions(words, out, &env, nullptr), 1) << words[0];
    EXPECT_EQ(out.calls, 1) << "nothing more is tried";
    EXPECT_EQ(out.text, "");
  }
}

/// Takes every write, but reports that the bytes did not reach the reader
/// whole, as standard output on a full disk does.
class LosingWriter final : public Writer {
 public:
  // Counts the call and drops the bytes.
  void write(std::string_view) override { ++calls; }
  // Reports loss as soon as anything was handed over, so the runner's check after its write sees a
  // failure.
  bool failed() const override { return calls > 0; }
  int calls = 0;
};

// Every listed answer would exit 0 on a working writer; here each must become 1.
TEST(Runner, AnAnswerThatDidNotReachTheReaderFailsTheRun) {
  // Answers that exit 0 whatever they report, the doctor's kind, included.
  for (const Args& words : {Args{"help"}, Args{"version"}, Args{"version", "--json"}, Args{"update", "--json"},
                            Args{"agent", "guide", "--json"}, Args{"config", "show", "--json"}}) {
    LosingWriter out;
    const EnvMap env;
    EXPECT_EQ(executeWithOptions(words, out, &env, nullptr), 1) << words[0];
    EXPECT_EQ(out.calls, 1) << words[0] << ": the answer was handed over once";
  }
}

TEST(Runner, BadInputNeverCrashesAndGivesOneLine) {
  // Ten thousand repeats of one option, to show repetition neither crashes nor loops.
  Args many(10000, "--limit");
  Args manyJson(10000, "--json");
  Args manyMixed = {"opportunities", "list"};
  // i % 256 walks through every byte value, starting with NUL, as an owner value: 5000 pairs in
  // all.
  for (int i = 0; i < 5000; ++i) manyMixed.insert(manyMixed.end(), {"--owner", std::string(1, char(i % 256))});
  manyMixed.push_back("--json");
  const Args cases[] = {
      {""},
      {"", "", ""},
      {" ", "\t", "\n"},
      {"\xff\xfe", "\xc3"},
      {"leads", "\xff", "--json"},
      many,
      manyJson,
      manyMixed,
  };
  for (const Args& words : cases) {
    const RunOutcome r = execute(words);
    ASSERT_FALSE(r.out.empty());
    // The first line end being the last character means the output is exactly one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "exactly one line";
    EXPECT_EQ(r.writes, 1);
  }
}

TEST(Runner, InvalidUtf8InTheMetaCommandIsReplaced) {
  const RunOutcome r = execute({"\xff"});
  EXPECT_EQ(r.out, failureLine("quellmarch \\ufffd", "NOT_FOUND", "Unknown command."));
}

}  // namespace
}  // namespace quellmarch
