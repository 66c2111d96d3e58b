/*
 * Runs the config use and config set-url commands end to end through the command runner. Each run
 * gets an environment map whose QUELLMARCH_CONFIG_FILE points into a fresh temporary directory.
 * Every run must write exactly one envelope line and return status 0 or 1, and the tests then read
 * the file back to see what was saved. Input refusals are BAD_REQUEST and come before the file is
 * touched. File trouble, such as no usable path, corrupt or oversized text, or a blocked
 * directory, is SERVER_ERROR. Saving drops unknown members and writes lowercase member names with
 * two-space indentation.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "cli/runner.h"
#include "support/config_envelopes.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::failureLine;
using test::successLine;
using test::TempDir;

// Text written by one command run, paired with the status it returned.
struct Outcome {
  std::string out;
  int status;
};

// Collects a run's output in a StringWriter, with the map replacing the process environment. The
// writes() check requires the whole answer, success or failure, to arrive in a single write. A
// command that writes twice fails the test, but its text is still returned for the later
// comparisons.
Outcome runConfig(const Args& words, const EnvMap& env) {
  StringWriter out;
  const int status = executeWithOptions(words, out, &env, nullptr);
  EXPECT_EQ(out.writes(), 1);
  return {out.str(), status};
}

// This stored record has a capitalised Active_Environment, an unknown member, an extra field in
// the local profile, and a staging profile keyed URL in capitals. Decoding accepts the capitalised
// names. Saving keeps every profile but drops unknown and extra members, so staging's key comes
// back as lowercase url.
const char* const kStoredFile =
    "{\"Active_Environment\":\"local\",\"unknown\":[1,2],\"profiles\":{"
    "\"local\":{\"url\":\"http://localhost:4000\",\"device_id\":\"qlmx_localdevice0001\",\"extra\":1},"
    "\"staging\":{\"URL\":\"http://s\"}}}";

// Switching to online rewrites only active_environment. Local and staging survive, no online
// profile is created, and the unknown array and the extra field are gone from the saved text.
TEST(ConfigUse, SwitchesTheActiveEnvironmentAndKeepsProfiles) {
  TempDir dir;
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", dir.write("config.json", kStoredFile)}};
  const Outcome r = runConfig({"config", "use", "online"}, env);
  EXPECT_EQ(r.out, successLine("quellmarch config use", "{\"environment\":\"online\"}"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("config.json"),
            "{\n  \"active_environment\": \"online\",\n  \"profiles\": {\n    \"local\": {\n"
            "      \"url\": \"http://localhost:4000\",\n      \"device_id\": \"qlmx_localdevice0001\"\n    },\n"
            "    \"staging\": {\n      \"url\": \"http://s\"\n    }\n  }\n}");
}

// The URL is stored byte for byte as typed: no lowercasing of scheme or host and no trimming of
// the trailing slash. The active environment stays local.
TEST(ConfigSetURL, StoresTheUrlAsTypedAndKeepsTheRest) {
  TempDir dir;
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", dir.write("config.json", kStoredFile)}};
  const Outcome r = runConfig({"config", "set-url", "local", "HTTP://LocalHost:3000/"}, env);
  EXPECT_EQ(r.out,
            successLine("quellmarch config set-url", "{\"environment\":\"local\",\"url\":\"HTTP://LocalHost:3000/\"}"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("config.json"),
            "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n"
            "      \"url\": \"HTTP://LocalHost:3000/\",\n      \"device_id\": \"qlmx_localdevice0001\"\n    },\n"
            "    \"staging\": {\n      \"url\": \"http://s\"\n    }\n  }\n}");

  const Outcome online = runConfig({"config", "set-url", "online", "https://QUELLMARCH.example/api?a=1&b=2"}, env);
  EXPECT_EQ(online.status, 0);
  EXPECT_EQ(dir.read("config.json"),
            "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n"
            "      \"url\": \"HTTP://LocalHost:3000/\",\n      \"device_id\": \"qlmx_localdevice0001\"\n    },\n"
            "    \"online\": {\n      \"url\": \"https://QUELLMARCH.example/api?a=1\\u0026b=2\"\n    },\n"
            "    \"staging\": {\n      \"url\": \"http://s\"\n    }\n  }\n}");
  const Outcome show = runConfig({"config", "show", "--json"}, EnvMap{{"QUELLMARCH_CONFIG_FILE", env.at("QUELLMARCH_CONFIG_FILE")},
                                                                {"QUELLMARCH_ENV", "online"}});
  EXPECT_EQ(show.out, successLine("quellmarch config show",
                                  test::configShowData("https://QUELLMARCH.example/api?a=1&b=2", "env-profile",
                                                       "online")));
}

TEST(ConfigCommands, RefusalsLeaveTheFileAlone) {
  const struct {
    Args words;
    std::string line;
  } cases[] = {
      {{"config", "use", "Online"},
       failureLine("quellmarch config use", "BAD_REQUEST",
                   "unsupported environment \\\"Online\\\" (allowed: local, online)")},
      {{"config", "use", "local "},
       failureLine("quellmarch config use", "BAD_REQUEST",
                   "unsupported environment \\\"local \\\" (allowed: local, online)")},
      {{"config", "use", "--json"},
       failureLine("quellmarch config use", "BAD_REQUEST",
                   "unsupported environment \\\"--json\\\" (allowed: local, online)")},
      {{"config", "set-url", "staging", "127.0.0.1:3000"},
       failureLine("quellmarch config set-url", "BAD_REQUEST",
                   "unsupported environment \\\"staging\\\" (allowed: local, online)")},
      {{"config", "set-url", "online", "--json"},
       failureLine("quellmarch config set-url", "BAD_REQUEST", "url scheme must be http or https, got \\\"\\\"")},
      {{"config", "set-url", "online", "http://quellmarch.example"},
       failureLine("quellmarch config set-url", "BAD_REQUEST", "online profile url must use https")},
      {{"config", "set-url", "online", "https://quellmarch.example:0443"},
       failureLine("quellmarch config set-url", "BAD_REQUEST", "online profile url port must be 443 when specified")},
      {{"config", "set-url", "online", "https://api.example"},
       failureLine("quellmarch config set-url", "BAD_REQUEST", "online profile url host must be quellmarch.example")},
      {{"config", "set-url", "local", "localhost:3000"},
       failureLine("quellmarch config set-url", "BAD_REQUEST", "url scheme must be http or https, got \\\"localhost\\\"")},
      {{"config", "set-url", "local", "127.0.0.1:3000"},
       failureLine("quellmarch config set-url", "BAD_REQUEST", "parse url: mismatch")},
      {{"config", "set-url", "local", ""},
       failureLine("quellmarch config set-url", "BAD_REQUEST", "url must not be empty")},
  };
  // Each case gets its own directory, so one refusal cannot leave state behind for the next.
  for (const auto& c : cases) {
    TempDir dir;
    // A corrupt file shows that nothing was read: the refusal comes first.
    const EnvMap env{{"QUELLMARCH_CONFIG_FILE", dir.write("config.json", "not json")}};
    const Outcome r = runConfig(c.words, env);
    // The streamed word is the subcommand's first argument, which names the failing case in the
    // test output.
    EXPECT_EQ(r.out, c.line) << c.words[2];
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("config.json"), "not json");
  }
}

// Five kinds of file trouble all end in SERVER_ERROR with status 1. They are: no path source at
// all (an empty map, or one with only PATH), corrupt JSON, a path through a regular file (given
// directly or via XDG_CONFIG_HOME), and a file over the size limit. None of these cases changes
// the files.
TEST(ConfigCommands, FileFailuresAreServerErrors) {
  TempDir dir;
  dir.write("plain", "x");
  const std::string corrupt = dir.write("corrupt.json", "{\"active_environment\":\"local\"");
  // The file is "{}" plus 2^20 blanks, which is 1,048,578 bytes, two past the 1 MiB read limit.
  const std::string large = dir.write("large.json", "{}" + std::string(1u << 20, ' '));
  const struct {
    Args words;
    EnvMap env;
    std::string command, message;
    bool wholeMessage;  ///< false: the message only begins so (the JSON reader's own text follows)
  } cases[] = {
      {{"config", "use", "local"}, {}, "quellmarch config use", "config file path unavailable", true},
      {{"config", "set-url", "local", "http://h"}, {{"PATH", "/bin"}}, "quellmarch config set-url",
       "config file path unavailable", true},
      {{"config", "use", "local"}, {{"QUELLMARCH_CONFIG_FILE", corrupt}}, "quellmarch config use", "parse profile file: ", false},
      {{"config", "set-url", "local", "http://h"}, {{"QUELLMARCH_CONFIG_FILE", corrupt}}, "quellmarch config set-url",
       "parse profile file: ", false},
      {{"config", "use", "online"}, {{"QUELLMARCH_CONFIG_FILE", dir.path() + "/plain/config.json"}},
       "quellmarch config use", "open " + dir.path() + "/plain/config.json: not a directory", true},
      {{"config", "use", "online"}, {{"XDG_CONFIG_HOME", dir.path() + "/plain"}}, "quellmarch config use",
       "open " + dir.path() + "/plain/quellmarch/config.json: not a directory", true},
      {{"config", "set-url", "local", "http://h"}, {{"QUELLMARCH_CONFIG_FILE", large}}, "quellmarch config set-url",
       "read " + large + ": file too large", true},
  };
  for (const auto& c : cases) {
    const Outcome r = runConfig(c.words, c.env);
    const std::string line = failureLine(c.command, "SERVER_ERROR", c.message);
    if (c.wholeMessage) {
      EXPECT_EQ(r.out, line);
    } else {
      const std::size_t head = line.size() - 4;  // up to the closing "}}\n
      EXPECT_EQ(r.out.substr(0, head), line.substr(0, head));
      EXPECT_TRUE(r.out.ends_with("\"}}\n")) << r.out;
    }
    EXPECT_EQ(r.status, 1);
  }
  // These checks show that a failed read never rewrites the corrupt, oversized or plain file.
  EXPECT_EQ(dir.read("corrupt.json"), "{\"active_environment\":\"local\"");
  EXPECT_EQ(dir.read("large.json"), "{}" + std::string(1u << 20, ' '));
  EXPECT_EQ(dir.read("plain"), "x");
}

TEST(ConfigCommands, SaveFailureAfterAGoodRead) {
  TempDir dir;
  // A dangling link in place of the directory: the file reads as missing,
  // and the directory cannot be made where the link stands.
  ASSERT_EQ(::symlink("gone/deeper", (dir.path() + "/link").c_str()), 0);
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", dir.path() + "/link/config.json"}};
  // Loading succeeds with an empty record because the missing file reads as empty. The failure
  // therefore comes from the save's mkdir on the link path.
  const Outcome r = runConfig({"config", "set-url", "local", "http://h"}, env);
  EXPECT_EQ(r.out, failureLine("quellmarch config set-url", "SERVER_ERROR",
                               "mkdir " + dir.path() + "/link: file exists"));
  EXPECT_EQ(r.status, 1);
}

// With umask 022, config use creates both missing directories and the file, and the record holds
// only the active environment. Modes 0700 and 0600 are stricter than 022 alone would leave, so the
// save must request them itself.
TEST(ConfigCommands, NewFileInANewDirectory) {
  const mode_t old = ::umask(022);
  TempDir dir;
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", dir.path() + "/new/dir/config.json"}};
  const Outcome r = runConfig({"config", "use", "local"}, env);
  ::umask(old);
  EXPECT_EQ(r.out, successLine("quellmarch config use", "{\"environment\":\"local\"}"));
  EXPECT_EQ(dir.read("new/dir/config.json"), "{\n  \"active_environment\": \"local\"\n}");
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() + "/new/dir").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat((dir.path() + "/new/dir/config.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace quellmarch
