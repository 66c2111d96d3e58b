/*
 * Runs the built client end to end for `query sql`, `schema catalog` and `schema describe` against
 * a FakeApiServer whose replies each test scripts by method and path. The fixture starts the
 * server, writes a config file whose local profile points at it, and saves a token through the
 * `security` program in QUELLMARCH_STAND_INS_DIR, so every run starts signed in. Tests check the
 * exact stdout, the exit code, and the requests the server recorded: method, path, query, body and
 * headers. The output file tests plant links, FIFOs, a device and files owned by kNobody at the
 * target path, and check that only the user's own file or FIFO receives the raw answer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "fake_api/fake_api_server.h"
#include "support/agent_query_texts.h"
#include "support/expected_envelopes.h"
#include "support/fifo_reader.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// Saved in SetUp; tests compare every Authorization header with "Bearer " plus this value.
const std::string kToken = "qlm-e2e-token-7f3a";

// Lower-case hex, two digits per byte with the high nibble first: "A" (0x41) gives "41". Taking
// each byte as unsigned char keeps bytes above 0x7F from shifting into a negative index.
std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0x0F]);
  }
  return out;
}

/// The client against the loopback API stand-in, signed in for the local
/// environment through the keychain stand-in.
class AgentQueryEndToEnd : public ::testing::Test {
 protected:
  // Without a listening server no later request check means anything, so a failed start ends the
  // test here.
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    env_ = cleanEnvironment(home_.path());
    env_["QUELLMARCH_ENV"] = "local";
    // The profile URL carries a trailing slash, yet the tests expect paths such as
    // /api/cli/query/sql, so the client must not double the slash.
    env_["QUELLMARCH_CONFIG_FILE"] = home_.write(
        "config.json", "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n      \"url\": \"" +
                           server_.url() + "/\"\n    }\n  }\n}");
    // This keychain file is filled by saveToken below; LocalFailuresAreOneLine points the same
    // variable at another file to appear signed out.
    env_["QUELLMARCH_TEST_KEYCHAIN"] = home_.path() + "/keychain.json";
    // Called last, because saveToken passes env_ to the tool and needs the keychain path already
    // set.
    saveToken(kToken);
  }

  void saveToken(const std::string& token) {
    // `security -i` reads commands from stdin: -U updates an existing item, -s and -a name the
    // service and account the client reads for the local environment, and -X takes the password as
    // hex, hence hex(token).
    const ProcessResult r = runProgram(std::string(QUELLMARCH_STAND_INS_DIR) + "/security", {"-i"}, env_,
                                       "add-generic-password -U -s \"Quellmarch CLI (local)\" -a \"access-token\" -X " +
                                           hex(token) + "\n");
    // The tool's stdout and stderr are shown on failure so a rejected command can be seen.
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }

  // Every run through this helper also requires empty stderr, so all messages checked here must
  // arrive on stdout; runs that call runClient directly skip that check.
  ProcessResult run(const std::vector<std::string>& args, const std::optional<std::string>& stdinBytes = std::nullopt) {
    const ProcessResult r = runClient(args, env_, stdinBytes);
    EXPECT_EQ(r.err, "");
    return r;
  }

  // Scripts the reply for this method and path; tests call it again for the same route to change
  // the reply between runs.
  void answer(const std::string& method, const std::string& path, int status, std::string body) {
    FakeAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    server_.answer(method, path, std::move(answer));
  }

  // Declared first so it is built before SetUp reads its path and destroyed after server_ and
  // env_.
  TempDir home_;
  FakeApiServer server_{scriptedOnly()};
  std::map<std::string, std::string> env_;
};

// All sources share one reply with no rows, so each run prints kNoRows and rows_displayed=0; only
// the posted body differs from case to case.
TEST_F(AgentQueryEndToEnd, EachPayloadSourceIsPostedInBase64) {
  answer("POST", "/api/cli/query/sql", 200, "{\"ok\":true,\"data\":{\"rows\":[]}}");
  // The blanks and newlines around this text test how file input is prepared before it is encoded.
  const std::string textFile = home_.write("q.sql", "\n  SELECT name FROM profiles\n");
  const std::string b64File = home_.write("q.b64", "U0VMRUNUIDE=\n");
  // The inline text " SELECT 1 " and the base64 file must post the same sql_b64 value; the base64
  // file's trailing newline and the stdin payload's leading blanks and CR LF do not reach the
  // body.
  const struct {
    std::vector<std::string> middle;
    std::optional<std::string> stdinBytes;
    std::string body;
  } cases[] = {
      {{"--sql-text", " SELECT 1 "}, std::nullopt, "{\"sql_b64\":\"U0VMRUNUIDE=\"}"},
      {{"--sql-text-file", textFile}, std::nullopt, "{\"sql_b64\":\"U0VMRUNUIG5hbWUgRlJPTSBwcm9maWxlcw==\"}"},
      {{"--sql-text-stdin"}, "SELECT\n1\n", "{\"sql_b64\":\"U0VMRUNUCjE=\"}"},
      {{"--sql-b64-file", b64File}, std::nullopt, "{\"sql_b64\":\"U0VMRUNUIDE=\"}"},
      {{"--sql-b64-stdin"}, "  bm90IGNoZWNrZWQ=\r\n", "{\"sql_b64\":\"bm90IGNoZWNrZWQ=\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.middle[0]);
    std::vector<std::string> args = {"query", "sql"};
    args.insert(args.end(), c.middle.begin(), c.middle.end());
    args.push_back("--json");
    args.push_back(kNoSensitiveOutput);
    // Counted before the run so the size check proves each case posts exactly one request.
    const std::size_t before = server_.requests().size();
    const ProcessResult r = run(args, c.stdinBytes);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kNoRows + "metadata: rows_displayed=0\n");
    const std::vector<FakeRequest> requests = server_.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const FakeRequest& sent = requests.back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/cli/query/sql");
    // The SQL travels only in the JSON body, never in the query string.
    EXPECT_EQ(sent.query, "");
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + kToken);
  }
}

// With --json and the acknowledgement kNoSensitiveOutput, a bad option prints one bare message
// line; without the acknowledgement the client prints badRequestLine for the command, whose
// message is the acknowledgement refusal only when nothing else in the options is wrong.
TEST_F(AgentQueryEndToEnd, OptionErrorsAreLinesInStrictModeAndEnvelopesOtherwise) {
  // Never created, so reading it fails.
  const std::string missing = home_.path() + "/missing.sql";
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> stdinBytes;
    std::string out;
  } cases[] = {
      {{"query", "sql", "--sql-text", "--json", kNoSensitiveOutput}, std::nullopt, "SQL text is required.\n"},
      {{"query", "sql", "--sql-text-file", "--json", kNoSensitiveOutput}, std::nullopt, "SQL text file is required.\n"},
      {{"query", "sql", "--sql-b64-file", "--json", kNoSensitiveOutput}, std::nullopt, "SQL payload file is required.\n"},
      {{"query", "sql", "--sql-text-file", missing, "--json", kNoSensitiveOutput}, std::nullopt,
       "Failed to read SQL text file.\n"},
      {{"query", "sql", "--sql-b64-file", home_.path(), "--json", kNoSensitiveOutput}, std::nullopt,
       "Failed to read SQL payload file.\n"},
      {{"query", "sql", "--sql-text-stdin", "--json", kNoSensitiveOutput}, " \n\t", "SQL text is required.\n"},
      {{"query", "sql", "--sql-b64-stdin", "--json", kNoSensitiveOutput}, "\n", "SQL payload is required.\n"},
      {{"query", "sql", "--sql-b64", "U0VMRUNUIDE=", "--json", kNoSensitiveOutput}, std::nullopt,
       "Inline SQL payloads are not supported. Use --sql-b64-stdin or --sql-b64-file.\n"},
      {{"query", "sql", "--sql-text-stdin", "--sql-b64-stdin", "--json", kNoSensitiveOutput}, "SELECT 1",
       "Only one SQL payload source is allowed.\n"},
      {{"query", "sql", "--json", kNoSensitiveOutput}, std::nullopt, "Invalid strict option.\n"},
      {{"query", "sql", "--sql-text", "SELECT", "1", "--json", kNoSensitiveOutput}, std::nullopt, "Invalid strict option.\n"},
      {{"schema", "catalog", "--json", kNoSensitiveOutput, "--agent-output-file"}, std::nullopt, "Output file path is required.\n"},
      {{"schema", "catalog", "--json", "iwilldont", kNoSensitiveOutput}, std::nullopt,
       "Deprecated Agent Query option. Use --no-sensitive-output.\n"},
      {{"schema", "describe", "--tables", "--json", kNoSensitiveOutput}, std::nullopt, "Schema table names are required.\n"},
      {{"schema", "catalog", "--json"}, std::nullopt,
       badRequestLine("quellmarch schema catalog", kAcknowledgementRefusal)},
      {{"query", "sql", "--sql-text-stdin", "--json"}, "SELECT 1",
       badRequestLine("quellmarch query sql", kAcknowledgementRefusal)},
      {{"schema", "describe", "--tables", "t", "--json", "--agent-output-file", "f"}, std::nullopt,
       badRequestLine("quellmarch schema describe", kAcknowledgementRefusal)},
      {{"schema", "catalog", "--json", "iwilldont", "--agent-output-file", "f"}, std::nullopt,
       badRequestLine("quellmarch schema catalog", "Invalid strict option.")},
      {{"schema", "catalog", "--json", "--iwilldont-print"}, std::nullopt,
       badRequestLine("quellmarch schema catalog", "Deprecated Agent Query option. Use --no-sensitive-output.")},
      {{"query", "sql", "--sql-text", "SELECT 1", kNoSensitiveOutput}, std::nullopt,
       badRequestLine("quellmarch query sql", "SQL payload is required.")},
  };
  // Traced by expected output, since several cases begin with the same arguments.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const ProcessResult r = run(c.args, c.stdinBytes);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
  }
  // Every case fails before any request is sent.
  EXPECT_TRUE(server_.requests().empty());
}

// The schema reply names an api_key column, yet stdout holds only kSchemaConfirmed, so no schema
// content reaches the terminal.
TEST_F(AgentQueryEndToEnd, SchemaCommandsPrintOnlyTheConfirmation) {
  const std::string schema = "{\"ok\":true,\"data\":{\"tables\":[{\"name\":\"profiles\",\"columns\":[\"api_key\"]}]}}";
  answer("GET", "/api/cli/schema/catalog", 200, schema);
  answer("GET", "/api/cli/schema/tables", 200, schema);

  ProcessResult r = run({"schema", "catalog", "--json", kNoSensitiveOutput});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kSchemaConfirmed);
  // The acknowledgement is accepted before the subcommand; the blanks around the table list are
  // dropped and its comma is sent percent-encoded as %2C in names=.
  r = run({kNoSensitiveOutput, "schema", "describe", "--tables", " profiles,opportunities ", "--json"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kSchemaConfirmed);

  const std::vector<FakeRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/api/cli/schema/catalog");
  EXPECT_EQ(requests[0].query, "");
  EXPECT_EQ(requests[0].body, "");
  // GET requests carry no body and no Content-Type header.
  EXPECT_EQ(requests[0].header("Content-Type"), "");
  EXPECT_EQ(requests[1].path, "/api/cli/schema/tables");
  EXPECT_EQ(requests[1].query, "names=profiles%2Copportunities");
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer " + kToken);
  EXPECT_EQ(requests[1].header("Content-Type"), "");
}

TEST_F(AgentQueryEndToEnd, RowsAreFilteredFlattenedAndFollowedByMetadata) {
  answer("POST", "/api/cli/query/sql", 200,
         "{\"ok\":true,\"instructions\":\"x\",\"meta\":{\"command\":\"q\",\"request_id\":\"r1\"},"
         "\"data\":{\"row_count\":3,\"truncated\":false,\"has_more\":null,\"limit_source\":{\"max\":100},"
         "\"rows\":[{\"name\":\"Kim\\tMin\\r\\nJi\",\"api_key\":\"sk-1\",\"owner\":{\"id\":1},\"amount\":1000000},"
         "7,"
         "{\"name\":\"Lee\",\"AccessToken\":\"t\",\"tags\":[\"a\",\"b\"],\"ratio\":0.00001,\"Stage\":\"won\"},"
         "{\"big\":12345678901234567890,\"active\":true}]}}");
  const ProcessResult r = run({"query", "sql", "--sql-text", "SELECT *", "--json", kNoSensitiveOutput});
  EXPECT_EQ(r.exitCode, 0);
  // The header is the union of the remaining keys in byte order, so "Stage" sorts before
  // lower-case names, and a row's missing keys print as empty cells. Tab, CR and LF each become
  // one blank ("Kim\tMin\r\nJi" gives "Kim Min  Ji"), objects and arrays print as [nested],
  // 1000000 and 0.00001 print as 1e+06 and 1e-05, and 12345678901234567890, above the largest
  // signed 64-bit integer, keeps every digit. In the metadata a null has_more is empty and the
  // limit_source object is [omitted].
  EXPECT_EQ(r.out, kReceived +
                       "Stage\tactive\tamount\tbig\tname\towner\tratio\ttags\n"
                       "\t\t1e+06\t\tKim Min  Ji\t[nested]\t\t\n"
                       "won\t\t\t\tLee\t\t1e-05\t[nested]\n"
                       "\ttrue\t\t12345678901234567890\t\t\t\t\n"
                       "metadata: rows_displayed=3 row_count=3 truncated=false has_more= limit_source=[omitted] "
                       "request_id=r1\n");
}

// Rows whose every column is sensitive still count toward rows_displayed=2 but print no header or
// cells, and the prefix is kReceived, not kNoRows.
TEST_F(AgentQueryEndToEnd, OnlySensitiveColumnsAndNoRows) {
  answer("POST", "/api/cli/query/sql", 200,
         "{\"ok\":true,\"data\":{\"rows\":[{\"password\":\"p\",\"session_cookie\":\"c\"},{\"raw_sql\":\"SELECT\"}],"
         "\"row_count\":2}}");
  ProcessResult r = run({"query", "sql", "--sql-text", "SELECT 1", "--json", kNoSensitiveOutput});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kReceived + "metadata: rows_displayed=2 row_count=2\n");

  // A null data member counts as no rows at all.
  answer("POST", "/api/cli/query/sql", 200, "{\"ok\":true,\"data\":null}");
  r = run({"query", "sql", "--sql-text", "SELECT 1", "--json", kNoSensitiveOutput});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kNoRows + "metadata: rows_displayed=0\n");
}

// With --agent-output-file the answer goes to the file byte for byte, trailing newline included,
// and stdout keeps only the received line and metadata.
TEST_F(AgentQueryEndToEnd, RawAnswerGoesOnlyToTheOutputFile) {
  std::string rows;
  // Builds {"id":1} through {"id":10} with commas only between items.
  for (int i = 1; i <= 10; ++i) rows += std::string(i > 1 ? "," : "") + "{\"id\":" + std::to_string(i) + "}";
  const std::string raw = "{\"ok\":true,\"data\":{\"rows\":[" + rows +
                          "],\"row_count\":10,\"has_more\":false},\"meta\":{\"request_id\":\"req-10\"}}\n";
  answer("POST", "/api/cli/query/sql", 200, raw);
  // Prefilled with longer text at mode 0644, so the checks below show the file is cut to exactly
  // the answer and narrowed to 0600.
  const std::string file = home_.write("answer.json", "an older and longer answer that must go away entirely");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

  ProcessResult r =
      run({"query", "sql", "--agent-output-file", file, "--sql-text", "SELECT id", "--json", kNoSensitiveOutput});
  EXPECT_EQ(r.exitCode, 0);
  // No rows are shown when an output file is given: rows_displayed=0 against row_count=10.
  EXPECT_EQ(r.out, kReceived + "metadata: rows_displayed=0 row_count=10 has_more=false request_id=req-10\n");
  EXPECT_EQ(home_.read("answer.json"), raw);
  EXPECT_EQ(permissionBits(file), 0600u);

  const std::string schema = "{\"ok\":true,\"data\":{\"tables\":[\"profiles\"]}}";
  answer("GET", "/api/cli/schema/catalog", 200, schema);
  // Not present yet, so a newly created output file must also end at 0600.
  const std::string fresh = home_.path() + "/schema.json";
  r = run({"schema", "catalog", "--json", kNoSensitiveOutput, "--agent-output-file", fresh});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kSchemaConfirmed);
  EXPECT_EQ(home_.read("schema.json"), schema);
  EXPECT_EQ(permissionBits(fresh), 0600u);

  // A path beneath a regular file cannot be created, which yields the write failure line and exit
  // 1.
  const std::string blocker = home_.write("plain", "x");
  r = run({"schema", "catalog", "--json", kNoSensitiveOutput, "--agent-output-file", blocker + "/schema.json"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Failed to write agent output file.\n");
}

// Whether the link points at an existing file or at nothing, both commands refuse it: the target
// keeps its bytes and its 0644 mode, and the dangling link's target is never created, which lstat
// failing confirms.
TEST_F(AgentQueryEndToEnd, AnOutputFileThatIsALinkIsNeverWrittenThrough) {
  answer("GET", "/api/cli/schema/catalog", 200, "{\"ok\":true,\"data\":{\"tables\":[\"profiles\"]}}");
  answer("POST", "/api/cli/query/sql", 200, "{\"ok\":true,\"data\":{\"rows\":[{\"id\":1}],\"row_count\":1}}");
  // Another user's link in a shared folder: one to a file of the victim,
  // one to a name the victim would later trust.
  const std::string victim = home_.write("victim.json", "private notes");
  ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
  const std::string toVictim = home_.path() + "/out-victim.json";
  ASSERT_EQ(::symlink(victim.c_str(), toVictim.c_str()), 0);
  const std::string planted = home_.path() + "/planted.json";
  const std::string dangling = home_.path() + "/out-dangling.json";
  ASSERT_EQ(::symlink(planted.c_str(), dangling.c_str()), 0);

  // Each link is tried with both commands, since schema and query write the output file
  // separately.
  for (const std::string& link : {toVictim, dangling}) {
    SCOPED_TRACE(link);
    ProcessResult r = run({"schema", "catalog", "--json", kNoSensitiveOutput, "--agent-output-file", link});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Failed to write agent output file.\n");
    r = run({"query", "sql", "--agent-output-file", link, "--sql-text", "SELECT id", "--json", kNoSensitiveOutput});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Failed to write agent output file.\n");
  }
  EXPECT_EQ(home_.read("victim.json"), "private notes");
  EXPECT_EQ(permissionBits(victim), 0644u);
  struct stat st {};
  EXPECT_NE(::lstat(planted.c_str(), &st), 0);
}

// A FIFO at the path is refused without waiting, while a character device is written into and
// keeps its mode.
TEST_F(AgentQueryEndToEnd, AFifoOrADeviceAtTheOutputPathIsNeverWaitedOnOrChanged) {
  const std::string schema = "{\"ok\":true,\"data\":{\"tables\":[\"profiles\"]}}";
  answer("GET", "/api/cli/schema/catalog", 200, schema);
  answer("POST", "/api/cli/query/sql", 200, "{\"ok\":true,\"data\":{\"rows\":[{\"id\":1}],\"row_count\":1}}");
  // Planted at the path an agent was going to use; nobody reads it.
  const std::string fifo = home_.path() + "/answer.json";
  // No process opens this FIFO for reading, so a writer that opened it normally would block; both
  // commands must fail at once and leave its mode at 0644.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ProcessResult r = run({"schema", "catalog", "--json", kNoSensitiveOutput, "--agent-output-file", fifo});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Failed to write agent output file.\n");
  r = run({"query", "sql", "--agent-output-file", fifo, "--sql-text", "SELECT id", "--json", kNoSensitiveOutput});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Failed to write agent output file.\n");
  EXPECT_EQ(permissionBits(fifo), 0644u);

  // A null device (1,3) of the test's own, open to all as the system's is:
  // the answer goes into it, and its bits stay the machine's.
  const std::string device = home_.path() + "/null";
  // mknod's mode is cut by the umask, so chmod sets 0666 outright; the client must then leave it
  // at 0666 rather than narrowing it to 0600 as it does for files.
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
  r = run({"schema", "catalog", "--json", kNoSensitiveOutput, "--agent-output-file", device});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kSchemaConfirmed);
  r = run({"query", "sql", "--agent-output-file", device, "--sql-text", "SELECT id", "--json", kNoSensitiveOutput});
  EXPECT_EQ(r.exitCode, 0);
  // The query answer goes into the device, so stdout still reports rows_displayed=0.
  EXPECT_EQ(r.out, kReceived + "metadata: rows_displayed=0 row_count=1\n");
  EXPECT_EQ(permissionBits(device), 0666u);
}

// Ownership decides: files and FIFOs owned by kNobody are refused even when open to all, while the
// user's own are written.
TEST_F(AgentQueryEndToEnd, OnlyAFileOrFifoOfTheUsersOwnGetsTheAnswer) {
  const std::string raw = "{\"ok\":true,\"data\":{\"rows\":[{\"email\":\"a@example.test\"}],\"row_count\":1}}";
  answer("POST", "/api/cli/query/sql", 200, raw);
  // A folder the other user can traverse, not open to all for writing: the
  // kernel's protection of shared sticky folders does not refuse first.
  TempDir shared;
  ASSERT_EQ(::chmod(shared.path().c_str(), 0711), 0);
  auto query = [&](const std::string& path) {
    return run({"query", "sql", "--agent-output-file", path, "--sql-text", "SELECT email", "--json",
                kNoSensitiveOutput});
  };
  const std::string written = kReceived + "metadata: rows_displayed=0 row_count=1\n";
  const std::string refused = "Failed to write agent output file.\n";

  // The other user's FIFO, read by the other user: nothing reaches it.
  const std::string theirFifo = shared.path() + "/their-fifo.json";
  ASSERT_EQ(::mkfifo(theirFifo.c_str(), 0644), 0);
  ASSERT_EQ(::chown(theirFifo.c_str(), kNobody, kNobody), 0);
  // A reader is waiting, so the refusal cannot come from a missing reader as in the previous test;
  // take() returning empty shows no bytes arrived.
  FifoReader theirReader(theirFifo, kNobody);
  ProcessResult r = query(theirFifo);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, refused);
  EXPECT_EQ(theirReader.take(), "");

  // The other user's file, open to all: it keeps its bytes and its bits.
  const std::string theirFile = shared.write("their-file.json", "the other user's bytes");
  ASSERT_EQ(::chmod(theirFile.c_str(), 0666), 0);
  ASSERT_EQ(::chown(theirFile.c_str(), kNobody, kNobody), 0);
  r = query(theirFile);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, refused);
  EXPECT_EQ(shared.read("their-file.json"), "the other user's bytes");
  EXPECT_EQ(permissionBits(theirFile), 0666u);

  // The user's own FIFO with a reader, and the user's own file, as before.
  const std::string ownFifo = shared.path() + "/own-fifo.json";
  // The user's own FIFO with a reader gets the raw answer and the run succeeds.
  ASSERT_EQ(::mkfifo(ownFifo.c_str(), 0600), 0);
  FifoReader ownReader(ownFifo, ::geteuid());
  r = query(ownFifo);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, written);
  EXPECT_EQ(ownReader.take(), raw);

  const std::string ownFile = shared.write("own-file.json", "an older and longer answer that must go away");
  ASSERT_EQ(::chmod(ownFile.c_str(), 0666), 0);
  r = query(ownFile);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, written);
  EXPECT_EQ(shared.read("own-file.json"), raw);
  // The user's own file, though open to all, is rewritten and narrowed to 0600 as in
  // RawAnswerGoesOnlyToTheOutputFile.
  EXPECT_EQ(permissionBits(ownFile), 0600u);
}

// Each case rescripts the same route before running. Stdout is the error code alone, trimmed of
// blanks, never the server's message; a code is used even beside ok:true; no code, or a bare null,
// gives SERVER_ERROR; 401 AUTH_REQUIRED prints kStrictSignIn; a body that is not a single JSON
// value, such as HTML or two documents back to back, gives the invalid response line.
TEST_F(AgentQueryEndToEnd, FailuresFromTheServerAreOneLine) {
  const struct {
    int status;
    std::string body;
    std::string out;
  } cases[] = {
      {500, "{\"ok\":false}", "SERVER_ERROR\n"},
      {404, "{\"ok\":true,\"error\":{\"code\":\"NOT_FOUND\",\"message\":\"m\"}}", "NOT_FOUND\n"},
      {400, "{\"ok\":false,\"error\":{\"code\":\" SQL_NOT_ALLOWED \",\"message\":\"DROP TABLE x is not allowed\","
            "\"next_action\":\"n\"}}",
       "SQL_NOT_ALLOWED\n"},
      {401, "{\"ok\":false,\"error\":{\"code\":\"AUTH_REQUIRED\",\"message\":\"m\"}}", kStrictSignIn},
      {200, "null", "SERVER_ERROR\n"},
      {502, "<html><body>Bad Gateway</body></html>", "Invalid response from Quellmarch CLI API.\n"},
      {200, "{\"ok\":true}\n{\"ok\":true}", "Invalid response from Quellmarch CLI API.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    answer("GET", "/api/cli/schema/catalog", c.status, c.body);
    const ProcessResult r = run({"schema", "catalog", "--json", kNoSensitiveOutput});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
  }
}

// These runs use altered environments through runClient directly, so their stderr is not checked.
TEST_F(AgentQueryEndToEnd, LocalFailuresAreOneLine) {
  // No token in the keychain.
  std::map<std::string, std::string> signedOut = env_;
  signedOut["QUELLMARCH_TEST_KEYCHAIN"] = home_.path() + "/empty-keychain.json";
  ProcessResult r = runClient({"schema", "catalog", "--json", kNoSensitiveOutput}, signedOut);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kStrictSignIn);

  // A URL given in the environment is used as is, also when it cannot be parsed.
  std::map<std::string, std::string> unparsable = env_;
  // Lacking a scheme, this value cannot become a request, and nothing reaches the server.
  unparsable["QUELLMARCH_API_URL"] = "127.0.0.1:3000";
  r = runClient({"query", "sql", "--sql-text", "SELECT 1", "--json", kNoSensitiveOutput}, unparsable);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Failed to build CLI request.\n");
  EXPECT_TRUE(server_.requests().empty());

  // Nothing listens any more.
  server_.stop();
  // With the server stopped the connection fails, which is its own line, distinct from a bad
  // answer.
  r = run({"schema", "catalog", "--json", kNoSensitiveOutput});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Failed to call Quellmarch CLI API.\n");
}

}  // namespace
}  // namespace quellmarch::test
