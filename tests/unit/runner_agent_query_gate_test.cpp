/*
 * Tests the Agent Query gate in executeWithOptions for the schema and query commands, using fakes
 * that record what each run touches. ScopedAgentQueryStdin counts reads of standard input,
 * ScopedHttpClient swaps in a FakeHttpDoer that records requests, and FakeTokenStore counts loads.
 * In every refused case the run must exit 1 with a single write and leave all three untouched. In
 * the shown cases the refusal is a bare text line when both --json and --no-sensitive-output stand
 * as options, and a BAD_REQUEST envelope otherwise. The last test shows an accepted strict command
 * reading standard input once before anything else.
 */
#include <gtest/gtest.h>

#include "cli/runner.h"
#include "support/scoped_stdin.h"
#include "support/agent_query_texts.h"
#include "support/expected_envelopes.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// Every refusal at the gate or at an Agent Query rule answers without touching
// standard input, the configuration, the keychain or the network.
TEST(AgentQueryGate, RefusalsTouchNothing) {
  TempDir dir;
  // A real, readable SQL file, so a refusal of --sql-text-file cannot come from the file being
  // absent.
  const std::string sqlFile = dir.write("q.sql", "SELECT 1");
  const std::string outFile = dir.path() + "/out.json";
  const std::string nso = "--no-sensitive-output";
  const std::string aof = "--agent-output-file";
  // args is the whole command line; expected is the complete output, including its final line end.
  const struct {
    Args args;
    std::string expected;
  } cases[] = {
      {{"schema", "catalog", "--json"}, badRequestLine("quellmarch schema catalog", kAcknowledgementRefusal)},
      {{"schema", "catalog", "--json", aof, outFile},
       badRequestLine("quellmarch schema catalog", kAcknowledgementRefusal)},
      {{"schema", "catalog", "--json", "iwilldont", aof, outFile},
       badRequestLine("quellmarch schema catalog", "Invalid strict option.")},
      {{"schema", "catalog", "--json", nso, aof}, "Output file path is required.\n"},
      {{"schema", "catalog", "--json", aof, nso},
       badRequestLine("quellmarch schema catalog", kAcknowledgementRefusal)},
      {{"schema", "catalog", "--json", "--i-iwilldont-print"},
       badRequestLine("quellmarch schema catalog", "Deprecated Agent Query option. Use --no-sensitive-output.")},
      {{"schema", "catalog", "--json", "--i-iwilldont-print", nso},
       "Deprecated Agent Query option. Use --no-sensitive-output.\n"},
      {{"schema", "describe", "--tables", aof, "--json"},
       badRequestLine("quellmarch schema describe", kAcknowledgementRefusal)},
      {{"schema", "describe", "--tables", "t", "--json", nso, aof, "  "}, "Output file path is required.\n"},
      {{"query", "sql", "--sql-text-file", sqlFile, "--json"},
       badRequestLine("quellmarch query sql", kAcknowledgementRefusal)},
      {{"query", "sql", "--sql-text-file", aof, "--json"},
       badRequestLine("quellmarch query sql", kAcknowledgementRefusal)},
      {{"query", "sql", "--sql-text-stdin", nso}, badRequestLine("quellmarch query sql", "SQL payload is required.")},
      {{"query", "sql", "--sql-text", "SELECT 1", nso},
       badRequestLine("quellmarch query sql", "SQL payload is required.")},
      {{"query", "sql", "--json", nso}, "Invalid strict option.\n"},
      {{"query", "sql", nso, "--sql-text", "--json"}, "SQL text is required.\n"},
      {{"query", "sql", "--json", "--sql-text-stdin", "--sql-b64-stdin", nso},
       "Only one SQL payload source is allowed.\n"},
      {{"query", "sql", "--sql-b64", "U0VMRUNUIDE=", "--json", nso},
       "Inline SQL payloads are not supported. Use --sql-b64-stdin or --sql-b64-file.\n"},
      {{"query", "sql", "--sql-b64", "U0VMRUNUIDE=", "--json", "iwilldont"},
       badRequestLine("quellmarch query sql", "Deprecated Agent Query option. Use --no-sensitive-output.")},
  };
  // Each case gets new fakes, so the counts below belong to this case alone.
  for (const auto& c : cases) {
    std::string words;
    // Joins the words with spaces for SCOPED_TRACE, so a failing case names its command line.
    for (const std::string& w : c.args) words += w + " ";
    SCOPED_TRACE(words);
    // Standard input holds valid SQL, so a read count of 0 shows the gate refused before reading,
    // not that there was nothing to read.
    ScopedAgentQueryStdin in("SELECT 1");
    auto http = std::make_shared<FakeHttpDoer>();
    ScopedHttpClient swap(http);
    FakeTokenStore store;
    store.token = "token-123";
    // A URL and an override token are given, so a run that slipped past the gate would have what
    // it needs to send a request. The empty request list shows none was sent.
    const EnvMap env{{"QUELLMARCH_API_URL", "http://127.0.0.1:9"}, {"QUELLMARCH_ACCESS_TOKEN", "token-123"}};
    StringWriter out;
    EXPECT_EQ(executeWithOptions(c.args, out, &env, &store), 1);
    EXPECT_EQ(out.str(), c.expected);
    // One write per refusal, never a partial answer followed by more text.
    EXPECT_EQ(out.writes(), 1);
    EXPECT_EQ(in.reads(), 0);
    EXPECT_EQ(store.loadCalls, 0);
    EXPECT_TRUE(http->requests.empty());
  }
}

// For an unknown command, the command text in the failure line keeps --no-sensitive-output while
// --json is left out.
TEST(AgentQueryGate, UnrecognisedListsKeepTheirOptions) {
  auto http = std::make_shared<FakeHttpDoer>();
  ScopedHttpClient swap(http);
  FakeTokenStore store;
  const EnvMap env;
  StringWriter out;
  EXPECT_EQ(executeWithOptions({"me", "--json", "--no-sensitive-output"}, out, &env, &store), 1);
  EXPECT_EQ(out.str(), failureLine("quellmarch me --no-sensitive-output", "NOT_FOUND", "Unknown command."));
}

// A strict command with a sound payload passes the gate only after standard
// input was read to its end, and reaches the strict executor with it.
TEST(AgentQueryGate, StrictQueryReadsStandardInputBeforeAnythingElse) {
  // Leading blanks and a trailing line end around the SQL still make a sound payload.
  ScopedAgentQueryStdin in("  SELECT 1\n");
  auto http = std::make_shared<FakeHttpDoer>();
  ScopedHttpClient swap(http);
  FakeTokenStore store;
  const EnvMap env;  // no API URL, no token: the executor stops at its first step
  StringWriter out;
  EXPECT_EQ(executeWithOptions({"query", "sql", "--sql-text-stdin", "--json", "--no-sensitive-output"}, out, &env,
                               &store),
            1);
  // Exactly one read, which takes standard input to its end before the executor starts.
  EXPECT_EQ(in.reads(), 1);
  // With no URL or token in the map, the executor's first step answers with the strict sign-in
  // text and sends no request.
  EXPECT_EQ(out.str(), kStrictSignIn);
  EXPECT_TRUE(http->requests.empty());
}

}  // namespace
}  // namespace quellmarch::test
