/*
 * Tests the strict agent-query commands (schema catalog, schema describe and query sql) through
 * executeWithOptions. Each run swaps in a fake HTTP client, gives a fake token store and uses a
 * scoped stdin that must never be read. The tests check the exact request sent: method, URL,
 * headers and body, with no deadline. They check that every failure prints exactly one line with
 * status 1, and that local failures send nothing. They also cover how rows and metadata are laid
 * out, and how --agent-output-file receives the raw answer while the screen gets only the
 * metadata.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli/runner.h"
#include "support/scoped_stdin.h"
#include "support/agent_query_texts.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// The two commands every failure case runs against. kNoSensitiveOutput is passed on every strict
// run.
const Args kCatalog = {"schema", "catalog", "--json", kNoSensitiveOutput};
const Args kQuery = {"query", "sql", "--sql-text", "SELECT 1", "--json", kNoSensitiveOutput};

// The outcome of one run. status stays -1 only if the run never happened, and writes counts writer
// calls, so tests can prove a failure is a single write.
struct StrictRun {
  int status = -1;
  std::string out;
  int writes = 0;
  std::vector<HttpRequest> requests;
};

/// Runs `args` against one scripted answer (none when `answer` is empty).
StrictRun runStrict(const Args& args, std::optional<Result<HttpResponse>> answer,
              const EnvMap& env = {{"QUELLMARCH_API_URL", "http://api.test//"},
                                   {"QUELLMARCH_ACCESS_TOKEN", "tok-1"}}) {
  // No input is scripted, and the check at the end requires zero reads, so no strict command may
  // consult stdin.
  ScopedAgentQueryStdin in(std::nullopt);
  auto http = std::make_shared<FakeHttpDoer>();
  // Installs the fake as the HTTP client only for the lifetime of this scope.
  ScopedHttpClient swap(http);
  // An empty optional scripts nothing, for runs that must fail before any request.
  if (answer) http->answers.push_back(*answer);
  FakeTokenStore store;
  StringWriter out;
  StrictRun run;
  // The default env's API URL ends in "//", and the expected URLs show those slashes collapsed
  // before the path is joined.
  run.status = executeWithOptions(args, out, &env, &store);
  run.out = out.str();
  run.writes = out.writes();
  run.requests = http->requests;
  EXPECT_EQ(in.reads(), 0);
  return run;
}

// Builds an HTTP answer with no body error, for scripting the fake.
HttpResponse answer(int status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// The names after --tables are trimmed and sent as one form-encoded query value: the comma becomes
// %2C, a space becomes "+", "&" becomes %26, "/" becomes %2F, and "ä" becomes its UTF-8 bytes
// %C3%A4. The query body carries the SQL base64-encoded, and only POST adds a Content-Type.
TEST(StrictRequest, RequestsCarryOnlyTheBearerTokenAndTheBody) {
  const struct {
    Args args;
    std::string method, url, body;
    HttpHeaders headers;
    std::string out;
  } cases[] = {
      {kCatalog, "GET", "http://api.test/api/cli/schema/catalog", "", {{"Authorization", "Bearer tok-1"}},
       kSchemaConfirmed},
      {{"schema", "describe", "--tables", "profiles,opportunities", "--json", kNoSensitiveOutput}, "GET",
       "http://api.test/api/cli/schema/tables?names=profiles%2Copportunities", "",
       {{"Authorization", "Bearer tok-1"}}, kSchemaConfirmed},
      {{kNoSensitiveOutput, "schema", "describe", "--tables", " deals & co/ä ", "--json"}, "GET",
       "http://api.test/api/cli/schema/tables?names=deals+%26+co%2F%C3%A4", "", {{"Authorization", "Bearer tok-1"}},
       kSchemaConfirmed},
      {kQuery, "POST", "http://api.test/api/cli/query/sql", "{\"sql_b64\":\"U0VMRUNUIDE=\"}",
       {{"Authorization", "Bearer tok-1"}, {"Content-Type", "application/json"}}, kNoRows + "metadata: rows_displayed=0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Every case gets the same successful answer with null data, so only the request side differs.
    const StrictRun run = runStrict(c.args, answer(200, "{\"ok\":true,\"data\":null}"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    ASSERT_EQ(run.requests.size(), 1u);
    EXPECT_EQ(run.requests[0].method, c.method);
    EXPECT_EQ(run.requests[0].url, c.url);
    EXPECT_EQ(run.requests[0].body, c.body);
    EXPECT_EQ(run.requests[0].headers, c.headers);
    // Strict requests carry no deadline on their context.
    EXPECT_FALSE(run.requests[0].context.deadline().has_value());
  }
}

TEST(StrictRequest, PayloadFromBase64SourceIsSentUnchangedAndEscaped) {
  TempDir dir;
  const std::string file = dir.write("q.b64", "\n <not&base64>\n");
  const StrictRun run = runStrict({"query", "sql", "--sql-b64-file", file, "--json", kNoSensitiveOutput},
                            answer(200, "{\"ok\":true,\"data\":{\"rows\":[]}}"));
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.requests.size(), 1u);
  EXPECT_EQ(run.requests[0].body, "{\"sql_b64\":\"\\u003cnot\\u0026base64\\u003e\"}");
}

// The code is printed trimmed, and a blank code falls back to SERVER_ERROR. A failure status wins
// over ok true, and ok false wins over status 200. The sign-in text appears only for an exact
// AUTH_REQUIRED; other spellings print the code. Bodies that are not one JSON object of the
// expected shape print the invalid-response line, and a failed send prints the call-failure line.
TEST(StrictRequest, EveryFailureIsOneLine) {
  // A partial body with a body error counts as invalid even though status is 200.
  HttpResponse cutOff = answer(200, "{\"ok\":tr");
  cutOff.bodyError = Error::make("connection reset");
  const struct {
    std::string name;
    std::optional<Result<HttpResponse>> answer;
    std::string out;
  } cases[] = {
      {"500 without error record", answer(500, "{\"ok\":false}"), "SERVER_ERROR\n"},
      {"404 with ok true", answer(404, "{\"ok\":true,\"error\":{\"code\":\"NOT_FOUND\",\"message\":\"no table\"}}"),
       "NOT_FOUND\n"},
      {"code with blanks",
       answer(400, "{\"ok\":false,\"error\":{\"code\":\" SQL_REJECTED \",\"message\":\"SELECT secret FROM x\"}}"),
       "SQL_REJECTED\n"},
      {"blank code", answer(400, "{\"ok\":false,\"error\":{\"code\":\"  \"}}"), "SERVER_ERROR\n"},
      {"sign-in asked", answer(401, "{\"ok\":false,\"error\":{\"code\":\"AUTH_REQUIRED\",\"message\":\"m\"}}"),
       kStrictSignIn},
      {"sign-in code in other case",
       answer(401, "{\"ok\":false,\"error\":{\"code\":\"auth_required\",\"message\":\"m\"}}"), "auth_required\n"},
      {"sign-in code with blanks", answer(401, "{\"ok\":false,\"error\":{\"code\":\" AUTH_REQUIRED\"}}"),
       "AUTH_REQUIRED\n"},
      {"ok false with status 200", answer(200, "{\"ok\":false,\"error\":{\"code\":\"RATE_LIMITED\"}}"),
       "RATE_LIMITED\n"},
      {"json null", answer(200, "null"), "SERVER_ERROR\n"},
      {"html page", answer(502, "<html><body>Bad gateway</body></html>"),
       "Invalid response from Quellmarch CLI API.\n"},
      {"plain text", answer(200, "SELECT * FROM secrets"), "Invalid response from Quellmarch CLI API.\n"},
      {"empty body", answer(200, ""), "Invalid response from Quellmarch CLI API.\n"},
      {"second value", answer(200, "{\"ok\":true} {\"ok\":true}"), "Invalid response from Quellmarch CLI API.\n"},
      {"text after value", answer(200, "{\"ok\":true}x"), "Invalid response from Quellmarch CLI API.\n"},
      {"array", answer(200, "[{\"ok\":true}]"), "Invalid response from Quellmarch CLI API.\n"},
      {"wrong member type", answer(200, "{\"ok\":\"true\"}"), "Invalid response from Quellmarch CLI API.\n"},
      {"body cut off", cutOff, "Invalid response from Quellmarch CLI API.\n"},
      {"answer too large for memory", outOfMemoryAnswer(), "Invalid response from Quellmarch CLI API.\n"},
      {"no answer", Result<HttpResponse>(Error::make("connection refused")), "Failed to call Quellmarch CLI API.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Args& args : {kCatalog, kQuery}) {
      const StrictRun run = runStrict(args, c.answer);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, c.out);
      // The failure text must come out in a single write, never split across calls.
      EXPECT_EQ(run.writes, 1);
    }
  }
}

// A missing or blank token gives the sign-in line, and a URL without a scheme or with a bad port
// cannot build a request. The describe cases use noToken yet report missing names, so names are
// checked before the token. "--tables" followed by "--json" counts as no names, and so does a
// value made only of blanks.
TEST(StrictRequest, LocalFailuresSendNothing) {
  const EnvMap noToken{{"QUELLMARCH_API_URL", "http://api.test"}};
  const EnvMap blankToken{{"QUELLMARCH_API_URL", "http://api.test"}, {"QUELLMARCH_ACCESS_TOKEN", ""}};
  const EnvMap unparsable{{"QUELLMARCH_API_URL", "127.0.0.1:3000"}, {"QUELLMARCH_ACCESS_TOKEN", "tok-1"}};
  const EnvMap gluedPort{{"QUELLMARCH_API_URL", "http://127.0.0.1:5000x"}, {"QUELLMARCH_ACCESS_TOKEN", "tok-1"}};
  const struct {
    Args args;
    EnvMap env;
    std::string out;
  } cases[] = {
      {kCatalog, noToken, kStrictSignIn},
      {kQuery, blankToken, kStrictSignIn},
      {kCatalog, unparsable, "Failed to build CLI request.\n"},
      {kQuery, gluedPort, "Failed to build CLI request.\n"},
      {{"schema", "describe", "--json", kNoSensitiveOutput}, noToken, "Schema table names are required.\n"},
      {{"schema", "describe", "--tables", "--json", kNoSensitiveOutput}, noToken, "Schema table names are required.\n"},
      {{"schema", "describe", "--tables", " \t", "--json", kNoSensitiveOutput}, noToken, "Schema table names are required.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.out);
    // No answer is scripted; the checks below require that no request was made.
    const StrictRun run = runStrict(c.args, std::nullopt, c.env);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(run.requests.empty());
  }
}

// Columns are the byte-ordered union of the keys, so "A" comes before "a" and "é" comes last.
// Token, api_key, Password_Hash and *_sql_b64 columns are dropped, and when all columns go, only
// the confirmation line and the metadata remain. rows_displayed counts object rows and skips
// non-objects. Tabs and line breaks become spaces, and nested values print as [nested]. Metadata
// keeps a fixed order, with null printed empty and containers printed as [omitted].
TEST(StrictRows, TablesAndMetadata) {
  const struct {
    std::string name;
    std::string body;
    std::string out;
  } cases[] = {
      {"no data", "{\"ok\":true,\"data\":null}", kNoRows + "metadata: rows_displayed=0\n"},
      {"no data with request id", "{\"ok\":true,\"meta\":{\"request_id\":\"r\\t1\"}}",
       kNoRows + "metadata: rows_displayed=0 request_id=r 1\n"},
      {"rows not a list", "{\"ok\":true,\"data\":{\"rows\":{\"a\":1},\"row_count\":1}}",
       kNoRows + "metadata: rows_displayed=0 row_count=1\n"},
      {"data a list", "{\"ok\":true,\"data\":[{\"a\":1}]}", kNoRows + "metadata: rows_displayed=0\n"},
      {"only sensitive columns",
       "{\"ok\":true,\"data\":{\"rows\":[{\"api_key\":\"k1\",\"Password_Hash\":\"h\"},{\"x_sql_b64\":\"U0VM\"}],"
       "\"row_count\":2}}",
       kReceived + "metadata: rows_displayed=2 row_count=2\n"},
      {"non-objects skipped", "{\"ok\":true,\"data\":{\"rows\":[1,\"a\",null,[2],{\"b\":2}]}}",
       kReceived + "b\n2\nmetadata: rows_displayed=1\n"},
      {"union of keys in byte order",
       "{\"ok\":true,\"data\":{\"rows\":[{\"b\":1,\"a\":\"x\",\"token\":\"t\"},{\"\u00e9\":2,\"A\":true,\"c\":null},"
       "{}]}}",
       kReceived + "A\ta\tb\tc\t\u00e9\n\tx\t1\t\t\ntrue\t\t\t\t2\n\t\t\t\t\nmetadata: rows_displayed=3\n"},
      {"nested and flattened values",
       "{\"ok\":true,\"data\":{\"rows\":[{\"name\":\"Kim\\tLee\\r\\nPark\\n\",\"tags\":[\"a\"],\"owner\":{\"id\":7},"
       "\"amount\":1500000,\"ratio\":0.25,\"big\":12345678901234567890123}]}}",
       kReceived + "amount\tbig\tname\towner\tratio\ttags\n1.5e+06\t12345678901234567890123\tKim Lee  Park \t[nested]\t0.25\t"
                   "[nested]\nmetadata: rows_displayed=1\n"},
      // Rows that change the order or spelling of their names, with blanks
      // around everything: the last member of a name wins, escapes decoded.
      {"repeated and escaped names",
       R"({"ok":true,"data":{"rows":[ {"a" : 1 , "b":"x","a":2} ,
          {"b":"y","\u0061":3,"\u0074oken":"t"}, {"a":4,"b":"\uD55C\t글"} ]}})",
       kReceived + "a\tb\n2\tx\n3\ty\n4\t한 글\nmetadata: rows_displayed=3\n"},
      {"numbers and literals",
       R"({"ok":true,"data":{"rows":[{"n":-0},{"n":999999},{"n":-123456},{"n":1000000},{"n":-1234567},)"
       R"({"n":0},{"n":1.0},{"n":1E2},{"n":true},{"n":false},{"n":null}]}})",
       kReceived + "n\n-0\n999999\n-123456\n1e+06\n-1.234567e+06\n0\n1\n100\ntrue\nfalse\n\n"
                   "metadata: rows_displayed=11\n"},
      // Decimals print as sent while they are short and near 1; the rest
      // through their shortest digits.
      {"decimals",
       R"({"ok":true,"data":{"rows":[{"d":3700.25},{"d":0.10},{"d":-0.000},{"d":100000.0},{"d":999999.99},)"
       R"({"d":0.0001},{"d":0.00012},{"d":0.000123456789012345},{"d":0.00001},{"d":1000000.5},)"
       R"({"d":123456.789012345678},{"d":0.6524706900592922},{"d":99999.9999999999999},{"d":1.5e2}]}})",
       kReceived + "d\n3700.25\n0.1\n-0\n100000\n999999.99\n0.0001\n0.00012\n0.000123456789012345\n1e-05\n"
                   "1.0000005e+06\n123456.78901234567\n0.6524706900592921\n100000\n150\n"
                   "metadata: rows_displayed=14\n"},
      {"metadata keys in their order",
       "{\"ok\":true,\"meta\":{\"request_id\":\"r1\",\"truncated\":true},\"data\":{\"limit_source\":{\"cap\":3},"
       "\"has_more\":null,\"truncated\":false,\"row_count\":3,\"other\":\"x\",\"rows\":[{\"n\":1},{\"n\":2},{\"n\":3}]}}",
       kReceived +
           "n\n1\n2\n3\nmetadata: rows_displayed=3 row_count=3 truncated=false has_more= limit_source=[omitted] "
           "request_id=r1\n"},
      {"metadata texts", "{\"ok\":true,\"data\":{\"rows\":[],\"row_count\":\"many\\nrows\",\"has_more\":[1],"
                         "\"limit_source\":\"server\",\"truncated\":1e21}}",
       kNoRows + "metadata: rows_displayed=0 row_count=many rows truncated=1e+21 has_more=[omitted] "
                 "limit_source=server\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StrictRun run = runStrict(kQuery, answer(200, c.body));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
  }
}

// The writer accepts two calls (the confirmation and the header) and fails the third. The run then
// ends with status 1 and makes no further writes.
TEST(StrictRows, ATableThatCouldNotBeWrittenEndsTheRunAsAFailure) {
  ScopedAgentQueryStdin in(std::nullopt);
  auto http = std::make_shared<FakeHttpDoer>();
  ScopedHttpClient swap(http);
  http->answer(200, "{\"ok\":true,\"data\":{\"rows\":[{\"a\":1},{\"a\":2}]}}");
  const EnvMap env{{"QUELLMARCH_API_URL", "http://api.test"}, {"QUELLMARCH_ACCESS_TOKEN", "tok-1"}};
  // Room for the confirmation and the header; the first row runs out.
  OutOfMemoryWriter out(2);
  // A null store is enough because the token comes from the env.
  EXPECT_EQ(executeWithOptions(kQuery, out, &env, nullptr), 1);
  EXPECT_EQ(out.text, kReceived + "a\n");
  EXPECT_EQ(out.calls, 3) << "nothing more is written";
}

TEST(StrictOutputFile, RawAnswerGoesOnlyToTheFile) {
  TempDir dir;
  const std::string body =
      "{\"ok\":true,\"data\":{\"rows\":[{\"token\":\"t-secret\",\"n\":1}],\"row_count\":10,\"has_more\":true},"
      "\"meta\":{\"request_id\":\"r9\"}}\n";
  const std::string schema = "{\"ok\":true,\"data\":{\"tables\":[{\"name\":\"profiles\"}]}}";
  // The file already holds longer content with 0644 bits, so each case proves the file is
  // replaced, not overwritten in place, and narrowed to 0600.
  const std::string file = dir.write("existing.json", "older and longer content");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const struct {
    Args args;
    std::string answer;
    std::string out;
  } cases[] = {
      {{"query", "sql", "--sql-text", "SELECT 1", "--json", kNoSensitiveOutput, "--agent-output-file", file}, body,
       kReceived + "metadata: rows_displayed=0 row_count=10 has_more=true request_id=r9\n"},
      {{"schema", "catalog", "--json", kNoSensitiveOutput, "--agent-output-file", " " + file + " "}, schema, kSchemaConfirmed},
      {{"schema", "describe", "--tables", "profiles", "--json", kNoSensitiveOutput, "--agent-output-file", file}, schema,
       kSchemaConfirmed},
  };
  // The file gets the raw answer byte for byte, trailing newline included. The screen shows only
  // the confirmation line and metadata, with no row values, and a path with surrounding spaces is
  // trimmed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const StrictRun run = runStrict(c.args, answer(200, c.answer));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(dir.read("existing.json"), c.answer);
    EXPECT_EQ(permissionBits(file), 0600u);
  }
}

TEST(StrictOutputFile, WriteFailureIsTheOnlyLineAndFailedAnswersLeaveTheFile) {
  TempDir dir;
  const std::string blocker = dir.write("plain", "x");
  // A path under a plain file cannot be created, so the write fails after a successful answer.
  for (const Args& args : {Args{"schema", "catalog", "--json", kNoSensitiveOutput, "--agent-output-file", blocker + "/out.json"},
                           Args{"query", "sql", "--sql-text", "SELECT 1", "--json", kNoSensitiveOutput, "--agent-output-file",
                                blocker + "/out.json"}}) {
    const StrictRun run = runStrict(args, answer(200, "{\"ok\":true,\"data\":{\"rows\":[{\"n\":1}]}}"));
    EXPECT_EQ(run.status, 1);
    // The write failure is the only line printed; no rows or metadata come before it.
    EXPECT_EQ(run.out, "Failed to write agent output file.\n");
  }
  const std::string kept = dir.write("kept.json", "previous answer");
  const StrictRun run = runStrict({"schema", "catalog", "--json", kNoSensitiveOutput, "--agent-output-file", kept},
                            answer(403, "{\"ok\":false,\"error\":{\"code\":\"FORBIDDEN\"}}"));
  // A failed answer prints its code and leaves an existing output file untouched.
  EXPECT_EQ(run.out, "FORBIDDEN\n");
  EXPECT_EQ(dir.read("kept.json"), "previous answer");
}

}  // namespace
}  // namespace quellmarch::test
