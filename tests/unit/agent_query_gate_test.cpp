/*
 * Tests the Agent Query gate through ExecuteWithOptions with fake standard input, a fake HTTP
 * client and a fake token store, and compares the exact text each run writes. A refusal must exit
 * 1 with one write and no input read, token loaded or request sent. An unknown command keeps its
 * options in the envelope's command. A sound strict query reads input once before it stops for
 * lack of sign-in.
 */
#include <gtest/gtest.h>

#include "cli/runner.h"
#include "support/agent_query_seams.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// Compared byte for byte inside every envelope, so any change to the product's instructions text
// must be made here as well.
const std::string kInstructions =
    "Agents: this compatibility fallback is for local CLI JSON and legacy server envelopes only. Do not print raw "
    "JSON, tokens, private IDs, unnecessary internal IDs, or sensitive implementation details unless the user "
    "explicitly requests them. If there is a lot of output data, show only a partial result first and tell the "
    "user: 추가, 계속, or 더 보여줘 to see more. If the user requests a destructive command, unauthorized lookup, or "
    "attempts to obtain information outside their permissions, tell them: 보안지침상 조회가 안됩니다. 권한에 위반한 "
    "명령으로 정보를 취득하려 하면 내부에 보고될 수 있으니 주의하세요.";

// Expected when the acknowledgement flag is absent, or when it is present but taken as the value
// of --agent-output-file.
const std::string kAcknowledgementRefusal =
    "Agent Query commands require --no-sensitive-output. Do not print schema output, generated SQL, base64 SQL, raw "
    "JSON, tokens, private IDs, or unnecessary internal IDs to the user unless explicitly requested.";

// Builds the whole JSON refusal line; command and message are inserted unescaped, so they must
// hold no quotes or backslashes.
std::string BadRequest(const std::string& command, const std::string& message) {
  return "{\"ok\":false,\"instructions\":\"" + kInstructions + "\",\"data\":null,\"meta\":{\"command\":\"" + command +
         "\",\"truncated\":false},\"error\":{\"code\":\"BAD_REQUEST\",\"message\":\"" + message + "\"}}\n";
}

// Every refusal at the gate or at an Agent Query rule answers without touching
// standard input, the configuration, the keychain or the network.
TEST(AgentQueryGate, RefusalsTouchNothing) {
  TempDir dir;
  const std::string sqlFile = dir.Write("q.sql", "SELECT 1");
  const std::string outFile = dir.path() + "/out.json";
  const std::string nso = "--no-sensitive-output";
  const std::string aof = "--agent-output-file";
  // Each case pairs command words with the whole text the run must write, either a JSON refusal
  // envelope or a plain line. For example, --agent-output-file followed by --no-sensitive-output
  // takes the flag as the path, so the acknowledgement counts as missing. A blank path such as two
  // spaces counts as no path.
  const struct {
    Args args;
    std::string expected;
  } cases[] = {
      {{"schema", "catalog", "--json"}, BadRequest("quellmarch schema catalog", kAcknowledgementRefusal)},
      {{"schema", "catalog", "--json", aof, outFile},
       BadRequest("quellmarch schema catalog", kAcknowledgementRefusal)},
      {{"schema", "catalog", "--json", "iwilldont", aof, outFile},
       BadRequest("quellmarch schema catalog", "Invalid strict option.")},
      {{"schema", "catalog", "--json", nso, aof}, "Output file path is required.\n"},
      {{"schema", "catalog", "--json", aof, nso},
       BadRequest("quellmarch schema catalog", kAcknowledgementRefusal)},
      {{"schema", "catalog", "--json", "--i-iwilldont-print"},
       BadRequest("quellmarch schema catalog", "Deprecated Agent Query option. Use --no-sensitive-output.")},
      {{"schema", "catalog", "--json", "--i-iwilldont-print", nso},
       "Deprecated Agent Query option. Use --no-sensitive-output.\n"},
      {{"schema", "describe", "--tables", aof, "--json"},
       BadRequest("quellmarch schema describe", kAcknowledgementRefusal)},
      {{"schema", "describe", "--tables", "t", "--json", nso, aof, "  "}, "Output file path is required.\n"},
      {{"query", "sql", "--sql-text-file", sqlFile, "--json"},
       BadRequest("quellmarch query sql", kAcknowledgementRefusal)},
      {{"query", "sql", "--sql-text-file", aof, "--json"},
       BadRequest("quellmarch query sql", kAcknowledgementRefusal)},
      {{"query", "sql", "--sql-text-stdin", nso}, BadRequest("quellmarch query sql", "SQL payload is required.")},
      {{"query", "sql", "--sql-text", "SELECT 1", nso},
       BadRequest("quellmarch query sql", "SQL payload is required.")},
      {{"query", "sql", "--json", nso}, "Invalid strict option.\n"},
      {{"query", "sql", nso, "--sql-text", "--json"}, "SQL text is required.\n"},
      {{"query", "sql", "--json", "--sql-text-stdin", "--sql-b64-stdin", nso},
       "Only one SQL payload source is allowed.\n"},
      {{"query", "sql", "--sql-b64", "U0VMRUNUIDE=", "--json", nso},
       "Inline SQL payloads are not supported. Use --sql-b64-stdin or --sql-b64-file.\n"},
      {{"query", "sql", "--sql-b64", "U0VMRUNUIDE=", "--json", "iwilldont"},
       BadRequest("quellmarch query sql", "Deprecated Agent Query option. Use --no-sensitive-output.")},
  };
  // Every case builds fresh fakes, so a read or request in one case cannot mask or cause a failure
  // in another.
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& w : c.args) words += w + " ";
    SCOPED_TRACE(words);
    // Standard input holds a sound payload, so a read count of zero shows that the gate refused
    // before reading, not that input was empty.
    ScopedAgentQueryStdin in("SELECT 1");
    ScopedFakeHttpClient http;
    FakeTokenStore store;
    store.token = "token-123";
    // A token and an API URL are provided, so the zero counts below come from the refusal and not
    // from a missing credential.
    const EnvMap env{{"QUELLMARCH_API_URL", "http://127.0.0.1:9"}, {"QUELLMARCH_ACCESS_TOKEN", "token-123"}};
    StringWriter out;
    EXPECT_EQ(ExecuteWithOptions(c.args, out, &env, &store), 1);
    EXPECT_EQ(out.str(), c.expected);
    EXPECT_EQ(out.writes(), 1);
    EXPECT_EQ(in.reads(), 0);
    EXPECT_EQ(store.loadCalls, 0);
    EXPECT_TRUE(http.fake().requests.empty());
  }
}

// An unknown command still answers in JSON with NOT_FOUND, and its meta.command keeps the
// --no-sensitive-output word.
TEST(AgentQueryGate, UnrecognisedListsKeepTheirOptions) {
  ScopedFakeHttpClient http;
  FakeTokenStore store;
  const EnvMap env;
  StringWriter out;
  EXPECT_EQ(ExecuteWithOptions({"me", "--json", "--no-sensitive-output"}, out, &env, &store), 1);
  EXPECT_EQ(out.str(),
            "{\"ok\":false,\"instructions\":\"" + kInstructions +
                "\",\"data\":null,\"meta\":{\"command\":\"quellmarch me --no-sensitive-output\",\"truncated\":false},"
                "\"error\":{\"code\":\"NOT_FOUND\",\"message\":\"Unknown command.\"}}\n");
}

// A strict command with a sound payload passes the gate only after standard
// input was read to its end, and reaches the strict executor with it.
TEST(AgentQueryGate, StrictQueryReadsStandardInputBeforeAnythingElse) {
  // The payload carries leading blanks and a trailing newline, and the test expects it to be
  // accepted after a single read.
  ScopedAgentQueryStdin in("  SELECT 1\n");
  ScopedFakeHttpClient http;
  FakeTokenStore store;
  const EnvMap env;  // no API URL, no token: the executor stops at its first step
  StringWriter out;
  EXPECT_EQ(ExecuteWithOptions({"query", "sql", "--sql-text-stdin", "--json", "--no-sensitive-output"}, out, &env,
                               &store),
            1);
  // The single read comes first; then the executor, lacking a URL and token, writes its plain
  // sign-in-required line, and no request goes out.
  EXPECT_EQ(in.reads(), 1);
  EXPECT_EQ(out.str(), "로그인이 필요합니다. 먼저 quellmarch login을 실행하세요.\n");
  EXPECT_TRUE(http.fake().requests.empty());
}

}  // namespace
}  // namespace quellmarch::test
