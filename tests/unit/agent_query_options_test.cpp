/*
 * Checks two things the agent query path relies on. First, parseAgentQueryOptions and its helpers:
 * they strip the acknowledgement and output-file words from the arguments, recognise only exact
 * shapes of three commands, and turn the SQL payload into base64. Second, writeAgentOutputFile,
 * which may write an answer only to a file or FIFO of the user's own. Each GuardCase runs through
 * expectGuard under a ScopedAgentQueryStdin, so standard input is fixed per case and its reads are
 * counted. The output-file tests build real files, links, device nodes and FIFOs in a TempDir,
 * then check contents, permission bits and ownership after each write.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <thread>

#include "agent_query/agent_output_file.h"
#include "agent_query/agent_query_options.h"
#include "agent_query/sql_payload.h"
#include "support/scoped_stdin.h"
#include "support/agent_query_texts.h"
#include "support/fifo_reader.h"
#include "support/read_to_end.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

// The option naming where the answer goes: the word after it is taken as the path whatever it is,
// even another option or --json.
const std::string kOut = "--agent-output-file";
// Command names the record reports, and only for the exact argument shapes the guard recognises;
// unrecognised cases expect an empty command.
const std::string kCatalog = "quellmarch schema catalog";
const std::string kDescribe = "quellmarch schema describe";
const std::string kQuery = "quellmarch query sql";
// Expected whenever an argument contains iwilldont anywhere in it, even inside another word,
// unless that argument was consumed as the output path.
const std::string kDeprecated = "Deprecated Agent Query option. Use --no-sensitive-output.";

// One row of a guard table: the input arguments and standard input, then every field the returned
// record must hold.
struct GuardCase {
  std::string name;
  Args args;
  std::optional<std::string> stdinBytes;  ///< nullopt: reading fails
  // Expected record.
  bool recognised;
  // The arguments left once kNoSensitiveOutput, each kOut with its path, and any iwilldont word
  // are removed; the command shape is matched on these.
  Args normalized;
  std::string command;
  // True when kNoSensitiveOutput was seen as an option or an iwilldont word was present; false
  // when kOut swallowed the acknowledgement as its path.
  bool acknowledged;
  // True only when kNoSensitiveOutput itself was seen as an option; an iwilldont word alone
  // acknowledges but leaves this false.
  bool strict;
  // Trimmed path of the last kOut that had one; a trailing kOut with no path keeps the earlier
  // path but still sets the message.
  std::string outputFile;
  // Filled only for a recognised, strict query sql whose payload was read without error.
  std::string sqlB64;
  std::string message;
  // How often standard input was read: at most once, and only when a strict query sql asks for a
  // stdin source.
  int stdinReads;
};

// Fixes standard input for the one call, then compares every field and the read count, so a case
// that must not touch stdin fails if it does.
void expectGuard(const GuardCase& c) {
  SCOPED_TRACE(c.name);
  ScopedAgentQueryStdin in(c.stdinBytes);
  // All expected fields come from this single call; nothing else in the case is parsed.
  const AgentQueryGuardResult r = parseAgentQueryOptions(c.args);
  EXPECT_EQ(r.recognised, c.recognised);
  EXPECT_EQ(r.options.normalizedArgs, c.normalized);
  EXPECT_EQ(r.options.command, c.command);
  EXPECT_EQ(r.options.hasAcknowledgement, c.acknowledged);
  EXPECT_EQ(r.options.strict, c.strict);
  EXPECT_EQ(r.options.agentOutputFile, c.outputFile);
  EXPECT_EQ(r.options.sqlB64, c.sqlB64);
  EXPECT_EQ(r.options.errorMessage, c.message);
  EXPECT_EQ(in.reads(), c.stdinReads);
}

// Option words may stand anywhere and are removed before the shape is matched; because kOut eats
// its next word, a misplaced kOut can turn a valid command into an unrecognised one.
TEST(AgentQueryGuard, OptionsAreStrippedAndChecked) {
  // The normalized form every recognised catalog case must end with.
  const Args catalog = {"schema", "catalog", "--json"};
  // Paths are trimmed of Unicode spaces such as a no-break space but keep inner spaces, so "
  // /tmp/a b " gives "/tmp/a b"; a path that trims to nothing counts as missing.
  const GuardCase cases[] = {
      {"strict catalog", {"schema", "catalog", "--json", kNoSensitiveOutput}, "", true, catalog, kCatalog, true, true, "", "", "", 0},
      {"options anywhere", {kNoSensitiveOutput, "schema", kOut, " /tmp/a b ", "catalog", "--json"}, "", true, catalog, kCatalog,
       true, true, "/tmp/a b", "", "", 0},
      {"output file without path", {"schema", "catalog", "--json", kNoSensitiveOutput, kOut}, "", true, catalog, kCatalog, true,
       true, "", "", "Output file path is required.", 0},
      {"blank path", {"schema", "catalog", "--json", kNoSensitiveOutput, kOut, " \t\u00a0"}, "", true, catalog, kCatalog, true,
       true, "", "", "Output file path is required.", 0},
      {"last path wins", {"schema", "catalog", "--json", kNoSensitiveOutput, kOut, "a", kOut, "b"}, "", true, catalog, kCatalog,
       true, true, "b", "", "", 0},
      {"empty last path", {"schema", "catalog", "--json", kNoSensitiveOutput, kOut, "a", kOut, ""}, "", true, catalog, kCatalog,
       true, true, "", "", "Output file path is required.", 0},
      {"missing after a sound path", {"schema", "catalog", "--json", kNoSensitiveOutput, kOut, "a", kOut}, "", true, catalog,
       kCatalog, true, true, "a", "", "Output file path is required.", 0},
      {"acknowledgement taken as path", {"schema", "catalog", "--json", kOut, kNoSensitiveOutput}, "", true, catalog, kCatalog,
       false, false, "--no-sensitive-output", "", "Invalid strict option.", 0},
      {"output file without strict", {"schema", "catalog", "--json", kOut, "f"}, "", true, catalog, kCatalog, false,
       false, "f", "", "Invalid strict option.", 0},
      {"deprecated word", {"schema", "catalog", "--json", "--iwilldont-leak"}, "", true, catalog, kCatalog, true,
       false, "", "", kDeprecated, 0},
      {"deprecated word inside", {"schema", "catalog", "--json", "xiwilldonty", kNoSensitiveOutput}, "", true, catalog, kCatalog,
       true, true, "", "", kDeprecated, 0},
      {"deprecated then output file", {"iwilldont", "schema", "catalog", "--json", kOut, "f"}, "", true, catalog,
       kCatalog, true, false, "f", "", "Invalid strict option.", 0},
      {"deprecated word as path", {"schema", "catalog", "--json", kNoSensitiveOutput, kOut, "iwilldont"}, "", true, catalog,
       kCatalog, true, true, "iwilldont", "", "", 0},
      {"no acknowledgement", {"schema", "catalog", "--json"}, "", true, catalog, kCatalog, false, false, "", "", "",
       0},
      {"describe without list", {"schema", "describe", "--tables", "--json", kNoSensitiveOutput}, "", true,
       {"schema", "describe", "--tables", "--json"}, kDescribe, true, true, "", "", "", 0},
      {"describe with list", {"schema", "describe", "--tables", "profiles,opportunities", "--json", kNoSensitiveOutput}, "", true,
       {"schema", "describe", "--tables", "profiles,opportunities", "--json"}, kDescribe, true, true, "", "", "", 0},
      {"not an agent query command", {"leads", "list", "--json", kNoSensitiveOutput}, "", false, {"leads", "list", "--json"}, "",
       true, true, "", "", "", 0},
      {"unrecognised keeps deprecated message", {"me", "--json", "iwilldont", kOut}, "", false, {"me", "--json"}, "",
       true, false, "", "", kDeprecated, 0},
      {"output file ate --json", {"schema", "catalog", kOut, "--json", kNoSensitiveOutput}, "", false, {"schema", "catalog"}, "",
       true, true, "--json", "", "", 0},
      {"extra word", {"schema", "catalog", "x", "--json", kNoSensitiveOutput}, "", false, {"schema", "catalog", "x", "--json"}, "",
       true, true, "", "", "", 0},
      {"describe list after --json", {"schema", "describe", "--json", "--tables", "t", kNoSensitiveOutput}, "", false,
       {"schema", "describe", "--json", "--tables", "t"}, "", true, true, "", "", "", 0},
  };
  // Each case traces its own name, so a failure shows which row broke.
  for (const GuardCase& c : cases) expectGuard(c);
}

// The SQL payload may come from a word, standard input or a file; exactly one source is allowed,
// and any payload error outranks the output-file message.
TEST(AgentQueryGuard, QuerySQLPayloadFromWordsAndStandardInput) {
  // Builds "query sql <middle> --json", which is also the normalized form expected back.
  const auto query = [](std::initializer_list<std::string> middle) {
    Args a = {"query", "sql"};
    a.insert(a.end(), middle);
    a.push_back("--json");
    return a;
  };
  // Same shape with the acknowledgement appended last, which makes the case strict.
  const auto strict = [&](std::initializer_list<std::string> middle) {
    Args a = query(middle);
    a.push_back(kNoSensitiveOutput);
    return a;
  };
  // Any --sql-b64 word yields this, even after an otherwise sound source, so it takes precedence
  // over the one-source rule.
  const std::string inline64 = "Inline SQL payloads are not supported. Use --sql-b64-stdin or --sql-b64-file.";
  // Text sources are trimmed at both ends but keep inner newlines, so "\n  SELECT\n1 \r\n" is
  // encoded as "SELECT\n1"; base64 from stdin is only trimmed, never checked.
  const GuardCase cases[] = {
      {"text trimmed then encoded", strict({"--sql-text", " \u3000SELECT 1\n"}), "", true,
       query({"--sql-text", " \u3000SELECT 1\n"}), kQuery, true, true, "", "U0VMRUNUIDE=", "", 0},
      {"no payload words", strict({}), "", true, {"query", "sql", "--json"}, kQuery, true, true, "", "",
       "Invalid strict option.", 0},
      {"text without value", strict({"--sql-text"}), "", true, query({"--sql-text"}), kQuery, true, true, "", "",
       "SQL text is required.", 0},
      {"text over two words", strict({"--sql-text", "SELECT", "1"}), "", true, query({"--sql-text", "SELECT", "1"}),
       kQuery, true, true, "", "", "Invalid strict option.", 0},
      {"blank text", strict({"--sql-text", " \t "}), "", true, query({"--sql-text", " \t "}), kQuery, true, true, "",
       "", "SQL text is required.", 0},
      {"option word taken as text", strict({"--sql-text", "--sql-text-stdin"}), "SELECT 2", true,
       query({"--sql-text", "--sql-text-stdin"}), kQuery, true, true, "", "LS1zcWwtdGV4dC1zdGRpbg==", "", 0},
      {"two stdin sources", strict({"--sql-text-stdin", "--sql-b64-stdin"}), "SELECT 1", true,
       query({"--sql-text-stdin", "--sql-b64-stdin"}), kQuery, true, true, "", "",
       "Only one SQL payload source is allowed.", 0},
      {"two sources of one kind", strict({"--sql-text", "a", "--sql-text", "b"}), "", true,
       query({"--sql-text", "a", "--sql-text", "b"}), kQuery, true, true, "", "",
       "Only one SQL payload source is allowed.", 0},
      {"inline base64 after a sound source", strict({"--sql-text", "SELECT 1", "--sql-b64", "U0VMRUNUIDE="}), "",
       true, query({"--sql-text", "SELECT 1", "--sql-b64", "U0VMRUNUIDE="}), kQuery, true, true, "", "", inline64, 0},
      {"stray word before a source", strict({"--verbose", "--sql-text-stdin"}), "SELECT 1", true,
       query({"--verbose", "--sql-text-stdin"}), kQuery, true, true, "", "", "Invalid strict option.", 0},
      {"text from stdin", strict({"--sql-text-stdin"}), "\n  SELECT\n1 \r\n", true, query({"--sql-text-stdin"}),
       kQuery, true, true, "", "U0VMRUNUCjE=", "", 1},
      {"bytes encoded as read", strict({"--sql-text-stdin"}), "\xc3\xa9\xff", true, query({"--sql-text-stdin"}),
       kQuery, true, true, "", "w6n/", "", 1},
      {"blank text on stdin", strict({"--sql-text-stdin"}), " \n", true, query({"--sql-text-stdin"}), kQuery, true,
       true, "", "", "SQL text is required.", 1},
      {"text stdin fails", strict({"--sql-text-stdin"}), std::nullopt, true, query({"--sql-text-stdin"}), kQuery,
       true, true, "", "", "Failed to read SQL text.", 1},
      {"base64 passed on unchecked", strict({"--sql-b64-stdin"}), "  not base64!! \n", true,
       query({"--sql-b64-stdin"}), kQuery, true, true, "", "not base64!!", "", 1},
      {"blank base64", strict({"--sql-b64-stdin"}), " \t\n", true, query({"--sql-b64-stdin"}), kQuery, true, true,
       "", "", "SQL payload is required.", 1},
      {"base64 stdin fails", strict({"--sql-b64-stdin"}), std::nullopt, true, query({"--sql-b64-stdin"}), kQuery,
       true, true, "", "", "Failed to read SQL payload.", 1},
      {"payload message outranks output file", {"query", "sql", "--sql-text", "--json", kNoSensitiveOutput, kOut}, "", true,
       query({"--sql-text"}), kQuery, true, true, "", "", "SQL text is required.", 0},
      {"output file message after a sound payload", {"query", "sql", "--sql-text-stdin", "--json", kNoSensitiveOutput, kOut},
       "SELECT 1", true, query({"--sql-text-stdin"}), kQuery, true, true, "", "U0VMRUNUIDE=",
       "Output file path is required.", 1},
      {"not strict reads nothing", query({"--sql-text-stdin"}), "SELECT 1", true, query({"--sql-text-stdin"}), kQuery,
       false, false, "", "", "", 0},
      {"deprecated reads nothing", query({"--sql-b64", "x", "iwilldont"}), "", true, query({"--sql-b64", "x"}),
       kQuery, true, false, "", "", kDeprecated, 0},
      {"ending in the acknowledgement is not recognised", {"query", "sql", "--sql-text-stdin", kNoSensitiveOutput}, "SELECT 1",
       false, {"query", "sql", "--sql-text-stdin"}, "", true, true, "", "", "", 0},
  };
  // Stdin reads stay at zero whenever the command is not strict or an iwilldont word was seen.
  for (const GuardCase& c : cases) expectGuard(c);
}

// Padding follows the input length modulo three: one byte gives two '=' ("YQ=="), two bytes give
// one, three give none.
TEST(AgentQueryGuard, StandardBase64OfTheTrimmedText) {
  const struct {
    std::string text, base64;
  } cases[] = {
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"SELECT name FROM profiles", "U0VMRUNUIG5hbWUgRlJPTSBwcm9maWxlcw=="},
      {"select * from t where note = '<&>'", "c2VsZWN0ICogZnJvbSB0IHdoZXJlIG5vdGUgPSAnPCY+Jw=="},
  };
  for (const auto& c : cases) {
    // This helper takes the already normalized arguments, without the acknowledgement, ending in
    // --json.
    const SqlPayload p = strictQuerySqlB64FromArgs({"query", "sql", "--sql-text", c.text, "--json"});
    EXPECT_EQ(p.value, c.base64) << c.text;
    // An empty error text marks success.
    EXPECT_EQ(p.error.text(), "");
  }
}

// File sources are read and trimmed like the text and base64 words; a missing path, a directory or
// no path at all each have their own message.
TEST(AgentQueryGuard, PayloadFiles) {
  TempDir dir;
  // write returns the full path of the file it made in the temporary directory.
  const std::string text = dir.write("q.sql", "\n SELECT 1 \n");
  const std::string encoded = dir.write("q.b64", "  U0VMRUNUIDE=\n");
  const std::string blank = dir.write("blank", " \n\t");
  // Never created, so opening it fails.
  const std::string missing = dir.path() + "/missing";
  const struct {
    Args middle;
    std::string base64, message;
  } cases[] = {
      {{"--sql-text-file", text}, "U0VMRUNUIDE=", ""},
      {{"--sql-b64-file", encoded}, "U0VMRUNUIDE=", ""},
      {{"--sql-text-file", blank}, "", "SQL text is required."},
      {{"--sql-b64-file", blank}, "", "SQL payload is required."},
      {{"--sql-text-file", missing}, "", "Failed to read SQL text file."},
      {{"--sql-b64-file", missing}, "", "Failed to read SQL payload file."},
      {{"--sql-text-file", dir.path()}, "", "Failed to read SQL text file."},
      {{"--sql-b64-file", dir.path()}, "", "Failed to read SQL payload file."},
      {{"--sql-text-file"}, "", "SQL text file is required."},
      {{"--sql-b64-file"}, "", "SQL payload file is required."},
      {{"--sql-b64-file", encoded, "--sql-text-file", text}, "", "Only one SQL payload source is allowed."},
  };
  for (const auto& c : cases) {
    Args args = {"query", "sql"};
    args.insert(args.end(), c.middle.begin(), c.middle.end());
    args.push_back("--json");
    // Stdin holds bytes here, and a read count of zero shows that file sources never fall back to
    // standard input.
    ScopedAgentQueryStdin in("SELECT 9");
    const SqlPayload p = strictQuerySqlB64FromArgs(args);
    EXPECT_EQ(p.value, c.base64) << c.middle[0];
    EXPECT_EQ(p.error.text(), c.message) << c.middle[0];
    EXPECT_EQ(in.reads(), 0);
  }
}

// File sources are read until end of file rather than by size, so pipes work and no length limit
// applies.
TEST(AgentQueryGuard, PayloadFilesMayBePipesAndHaveNoBound) {
  // What a shell hands over for <(…): a pipe, named through /proc.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const std::string sql = " SELECT 1 \n";
  // The write end is closed right after, so the reader meets end of file once these bytes are
  // taken instead of waiting.
  ASSERT_EQ(::write(pipeEnds[1], sql.data(), sql.size()), static_cast<ssize_t>(sql.size()));
  ::close(pipeEnds[1]);
  // The pipe's read end is reached through its /proc/self/fd name, as a process substitution would
  // give it.
  const SqlPayload piped =
      strictQuerySqlB64FromArgs({"query", "sql", "--sql-text-file", "/proc/self/fd/" + std::to_string(pipeEnds[0]), "--json"});
  ::close(pipeEnds[0]);
  EXPECT_EQ(piped.value, "U0VMRUNUIDE=");
  EXPECT_EQ(piped.error.text(), "");

  // Past the profile's bound of one mebibyte, which is not this file's.
  TempDir dir;
  // "SELECT 1" followed by one mebibyte plus one spaces: it still trims to "SELECT 1", so the file
  // read has no such bound.
  const std::string large = dir.write("large.sql", "SELECT 1" + std::string((1u << 20) + 1, ' '));
  const SqlPayload read = strictQuerySqlB64FromArgs({"query", "sql", "--sql-text-file", large, "--json"});
  EXPECT_EQ(read.value, "U0VMRUNUIDE=");
  EXPECT_EQ(read.error.text(), "");
}

TEST(AgentQueryGuard, StandardInputTooLargeForMemoryIsAReadFailure) {
  const struct {
    std::string option, message;
  } cases[] = {
      {"--sql-text-stdin", "Failed to read SQL text."},
      {"--sql-b64-stdin", "Failed to read SQL payload."},
  };
  for (const auto& c : cases) {
    // Constructed before the reader is replaced below, for the scope of this case.
    ScopedAgentQueryStdin restored(std::nullopt);
    // A reader that throws bad_alloc; the expected message equals that of an ordinary failed read,
    // so the exception is turned into a read failure.
    agentQueryStdin = []() -> Result<std::string> { throw std::bad_alloc(); };
    const SqlPayload p = strictQuerySqlB64FromArgs({"query", "sql", c.option, "--json"});
    EXPECT_EQ(p.error.text(), c.message);
    EXPECT_EQ(p.value, "");
  }
}

// Shapes the payload reader refuses outright: no trailing --json, an upper-case word, stray or
// near-miss words, and --json given twice.
TEST(AgentQueryGuard, PayloadReaderShapes) {
  const struct {
    Args args;
    std::string message;
  } strictCases[] = {
      {{"query", "sql", "--sql-text", "x"}, "Invalid strict option."},
      {{"query", "SQL", "--sql-text", "x", "--json"}, "Invalid strict option."},
      {{"query", "sql", "--json"}, "Invalid strict option."},
      // A stray word among the payload words, before or after the source.
      {{"query", "sql", "x", "--json"}, "Invalid strict option."},
      {{"query", "sql", "--sql-text-stdin", "--sql-text-stdinx", "--json"}, "Invalid strict option."},
      {{"query", "sql", "--json", "--json"}, "Invalid strict option."},
  };
  for (const auto& c : strictCases) {
    const SqlPayload p = strictQuerySqlB64FromArgs(c.args);
    EXPECT_EQ(p.error.text(), c.message);
    EXPECT_EQ(p.value, "");
  }
}

// Only the word after --tables is returned, trimmed of Unicode spaces, and only when --json
// follows it as the last argument; the first two words are not checked.
TEST(AgentQueryGuard, SchemaDescribeTableList) {
  const struct {
    Args args;
    std::string tables;
  } cases[] = {
      {{"schema", "describe", "--tables", "profiles,opportunities", "--json"}, "profiles,opportunities"},
      {{"schema", "describe", "--tables", " \tprofiles, opportunities\u00a0", "--json"}, "profiles, opportunities"},
      {{"x", "y", "--tables", "t", "--json"}, "t"},
      {{"schema", "describe", "--tables", "--json"}, ""},
      {{"schema", "describe", "--json"}, ""},
      {{"schema", "describe", "--tables", " ", "--json"}, ""},
      {{"schema", "describe", "--table", "t", "--json"}, ""},
      {{"schema", "describe", "--tables", "t", "--json", "x"}, ""},
  };
  // A value of "--json", a singular --table, or any word after --json each give an empty list.
  for (const auto& c : cases) EXPECT_EQ(schemaDescribeTablesFromArgs(c.args), c.tables);
}

// Regular files end with mode 0600 whether new or existing; existing files are truncated, so
// shorter or empty content leaves nothing of the old.
TEST(AgentOutputFile, NewAndExistingFilesEndOwnerOnly) {
  TempDir dir;
  const std::string fresh = dir.path() + "/fresh.json";
  const mode_t saved = ::umask(0);  // a permissive mask must not widen the file
  const Error created = writeAgentOutputFile(fresh, "{\"ok\":true}\n");
  ::umask(saved);
  EXPECT_FALSE(created.failed()) << created.text();
  EXPECT_EQ(dir.read("fresh.json"), "{\"ok\":true}\n");
  // 0600 even with the mask at zero, so the mode is set by the writer and not left to the umask.
  EXPECT_EQ(permissionBits(fresh), 0600u);

  const std::string existing = dir.write("existing.json", "old content that is longer than the new one");
  // Starts wider than owner-only, so the later check proves the writer narrows it.
  ASSERT_EQ(::chmod(existing.c_str(), 0644), 0);
  EXPECT_FALSE(writeAgentOutputFile(existing, "new").failed());
  EXPECT_EQ(dir.read("existing.json"), "new");
  EXPECT_EQ(permissionBits(existing), 0600u);

  // An empty answer still truncates the file to nothing.
  EXPECT_FALSE(writeAgentOutputFile(existing, "").failed());
  EXPECT_EQ(dir.read("existing.json"), "");
}

// A symbolic link as the last component is refused whether it points to a file, is relative, or
// dangles; the link and its target stay as they were.
TEST(AgentOutputFile, RefusesALinkAsTheLastComponent) {
  TempDir dir;
  const std::string victim = dir.write("victim.json", "the user's own data");
  ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
  const std::string planted = dir.path() + "/planted.json";
  const struct {
    std::string link, target;
  } links[] = {
      {dir.path() + "/to-file.json", victim},
      {dir.path() + "/relative.json", "victim.json"},
      {dir.path() + "/dangling.json", planted},
  };
  for (const auto& l : links) {
    // Each link is made first, then the write must fail and the path must still be a link rather
    // than a replaced file.
    ASSERT_EQ(::symlink(l.target.c_str(), l.link.c_str()), 0) << l.link;
    EXPECT_TRUE(writeAgentOutputFile(l.link, "{\"ok\":true}").failed()) << l.link;
    EXPECT_TRUE(std::filesystem::is_symlink(l.link)) << l.link;
  }
  // The target keeps both its bytes and its 0644 mode.
  EXPECT_EQ(dir.read("victim.json"), "the user's own data");
  EXPECT_EQ(permissionBits(victim), 0644u);
  // symlink_status does not follow links, so this shows that nothing at all was created at the
  // dangling target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(planted)));

  // Only the last component is refused: a linked directory on the way is
  // followed as before.
  std::filesystem::create_directory(dir.path() + "/real");
  // A linked directory on the path is followed, and the file made through it still ends with mode
  // 0600.
  ASSERT_EQ(::symlink((dir.path() + "/real").c_str(), (dir.path() + "/linked").c_str()), 0);
  const Error viaLinkedDirectory = writeAgentOutputFile(dir.path() + "/linked/out.json", "answer");
  EXPECT_FALSE(viaLinkedDirectory.failed()) << viaLinkedDirectory.text();
  EXPECT_EQ(dir.read("real/out.json"), "answer");
  EXPECT_EQ(permissionBits(dir.path() + "/real/out.json"), 0600u);
}

// A parent that is a regular file, a missing parent, or a directory as the path all fail, and no
// directory is made along the way.
TEST(AgentOutputFile, FailsWithoutCreatingDirectories) {
  TempDir dir;
  const std::string regular = dir.write("plain", "x");
  EXPECT_TRUE(writeAgentOutputFile(regular + "/out.json", "data").failed());
  EXPECT_TRUE(writeAgentOutputFile(dir.path() + "/missing/out.json", "data").failed());
  struct stat st {};
  // stat fails, so the missing parent was not created by the failed write.
  EXPECT_NE(::stat((dir.path() + "/missing").c_str(), &st), 0);
  EXPECT_TRUE(writeAgentOutputFile(dir.path(), "data").failed());
  EXPECT_EQ(dir.read("plain"), "x");
}

// A character device is written, but its mode is not narrowed to 0600 as a regular file's would
// be.
TEST(AgentOutputFile, ADeviceIsWrittenButKeepsItsPermissionBits) {
  TempDir dir;
  // A null device (1,3) of the test's own, open to all as the system's is.
  const std::string device = dir.path() + "/null";
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  // Repeated after mknod because the umask may have cleared bits from the mode given there.
  ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
  const Error err = writeAgentOutputFile(device, "{\"ok\":true}");
  EXPECT_FALSE(err.failed()) << err.text();
  EXPECT_EQ(permissionBits(device), 0666u);
  struct stat info {};
  ASSERT_EQ(::lstat(device.c_str(), &info), 0);
  // Still a character device, so the writer wrote into the node rather than replacing it.
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// An open that waited for a reader would hang the test, so the FIFO must be refused at once when
// nobody reads.
TEST(AgentOutputFile, AFifoWithoutAReaderFailsAtOnceAndOneWithAReaderGetsTheBytes) {
  TempDir dir;
  const std::string fifo = dir.path() + "/planted.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Nobody reads: an open that waited for a reader would never return.
  EXPECT_TRUE(writeAgentOutputFile(fifo, "{\"ok\":true}").failed());
  // A refused FIFO keeps its mode.
  EXPECT_EQ(permissionBits(fifo), 0644u);

  // With a reader there, the answer goes to it whole, and the FIFO keeps its
  // bits too.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const Error err = writeAgentOutputFile(fifo, "{\"ok\":true}");
  EXPECT_FALSE(err.failed()) << err.text();
  char buffer[64] = {};
  // One read of 64 bytes suffices, as the answer is shorter.
  const ssize_t n = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  // A failed or empty read gives an empty string instead of using a negative length.
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "{\"ok\":true}");
  EXPECT_EQ(permissionBits(fifo), 0644u);
}

// Only a regular file or FIFO owned by the current user is written; kNobody's are refused and left
// untouched.
TEST(AgentOutputFile, OnlyAFileOrFifoOfTheUsersOwnIsWritten) {
  // A folder that the other user can traverse but that is not open to all
  // for writing, so the kernel's own protection of shared sticky folders
  // cannot refuse the open first: what is seen is the client's own check.
  TempDir dir;
  // 0711 lets others traverse but not write, so only the writer's own ownership check can refuse.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  const uid_t self = ::geteuid();
  const std::string answer = "{\"ok\":true,\"data\":{\"rows\":[{\"email\":\"a@example.test\"}]}}";
  // Runs once with the current user as owner and once with kNobody.
  for (const uid_t owner : {self, kNobody}) {
    SCOPED_TRACE("owner " + std::to_string(owner));
    const bool own = owner == self;

    // The other user reads at the far end in both cases.
    const std::string fifo = dir.path() + "/fifo-" + std::to_string(owner) + ".json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::chown(fifo.c_str(), owner, owner), 0);
    // Reads as kNobody at the far end in both passes.
    FifoReader reader(fifo, kNobody);
    // The write fails exactly when the FIFO is not the user's own.
    EXPECT_EQ(writeAgentOutputFile(fifo, answer).failed(), !own);
    // A refused write delivers nothing to the reader.
    EXPECT_EQ(reader.take(), own ? answer : "");
    EXPECT_EQ(permissionBits(fifo), 0644u);

    // A file planted open to all, with rows of the other user's choosing.
    const std::string file = dir.write("file-" + std::to_string(owner) + ".json", "kept: the planted bytes");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
    EXPECT_EQ(writeAgentOutputFile(file, answer).failed(), !own);
    EXPECT_EQ(dir.read("file-" + std::to_string(owner) + ".json"), own ? answer : "kept: the planted bytes");
    // An own file is narrowed to 0600; another's keeps its 0666.
    EXPECT_EQ(permissionBits(file), own ? 0600u : 0666u);

    // Ownership is unchanged in every case, so no path was replaced by a new node of the writer's.
    for (const std::string& path : {fifo, file}) {
      struct stat info {};
      ASSERT_EQ(::lstat(path.c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, owner) << path;
    }
  }
}

// A block device is refused even when it opens for writing and even for an empty answer.
TEST(AgentOutputFile, ABlockDeviceIsRefused) {
  // Nodes of the test's own for the loop devices' control and for a loop
  // device that nothing is bound to: it opens, holds nothing and is no one's.
  // The kernel's fixed numbers: loop-control is misc (10) minor 237, and loop
  // devices have major 7.
  constexpr unsigned kLoopControlMinor = 237;
  constexpr unsigned kLoopMajor = 7;
  TempDir dir;
  const std::string control = dir.path() + "/loop-control";
  ASSERT_EQ(::mknod(control.c_str(), S_IFCHR | 0600, ::makedev(10, kLoopControlMinor)), 0);
  const int controlFd = ::open(control.c_str(), O_RDWR | O_CLOEXEC);
  // Without access to loop-control the test is skipped rather than failed.
  if (controlFd < 0) GTEST_SKIP() << "no loop devices here: " << std::strerror(errno);
  // Asks for a free loop minor number; a negative result is an error.
  const int minor = ::ioctl(controlFd, LOOP_CTL_GET_FREE);
  ::close(controlFd);
  ASSERT_GE(minor, 0) << std::strerror(errno);
  const std::string device = dir.path() + "/disk";
  ASSERT_EQ(::mknod(device.c_str(), S_IFBLK | 0644, ::makedev(kLoopMajor, static_cast<unsigned>(minor))), 0);
  // Proves the device can be opened for writing, so a later failure comes from the writer's own
  // check.
  const int probe = ::open(device.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0) << std::strerror(errno);
  ::close(probe);

  // An empty answer would need no write at all, so only the check refuses
  // it; a device of no size would refuse any bytes by itself.
  EXPECT_TRUE(writeAgentOutputFile(device, "").failed());
  EXPECT_TRUE(writeAgentOutputFile(device, "{\"ok\":true}").failed());
  // The refused device keeps its mode.
  EXPECT_EQ(permissionBits(device), 0644u);
}

// A FIFO whose reader is slow must still receive an answer several times its capacity, whole and
// in order.
TEST(AgentOutputFile, AFifoWhoseReaderLagsGetsALargeAnswerWhole) {
  TempDir dir;
  const std::string fifo = dir.path() + "/answer.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // The kernel's capacity for this FIFO, used to size the answer.
  const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  // Four times the capacity plus seven, so the writer has to wait on a full FIFO more than once.
  std::string answer(static_cast<std::size_t>(capacity) * 4 + 7, '\0');
  // A repeating pattern of 23 letters, so lost or reordered chunks change the bytes compared at
  // the end.
  for (std::size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<char>('a' + i % 23);

  // Set by the writer thread once it returns, ending the wait loop even if the write gave up
  // early.
  std::atomic<bool> done{false};
  Error result;
  std::thread writer([&] {
    result = writeAgentOutputFile(fifo, answer);
    done = true;
  });
  // The reader takes nothing until the writer has filled the FIFO (or given
  // up): the writer outruns it however fast the machine is.
  int queued = 0;
  // Polls until the FIFO holds a full capacity or the writer has finished, so the writer meets a
  // full FIFO before anything is drained.
  while (!done && ::ioctl(reader, FIONREAD, &queued) == 0 && queued < capacity) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Switched to blocking, so readToEnd waits for the rest until the writer closes its end.
  ASSERT_EQ(::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK), 0);
  const std::string received = readToEnd(reader);
  // Joined after draining, since the writer cannot finish while the FIFO is full.
  writer.join();
  ::close(reader);
  EXPECT_FALSE(result.failed()) << result.text();
  EXPECT_EQ(received.size(), answer.size());
  EXPECT_TRUE(received == answer);
}

}  // namespace
}  // namespace quellmarch::test
