// The fuzz corpus of server answers replayed through the built program: a
// loopback server answers `me` with each entry, and every line the client
// prints is checked by Python's JSON reader, which shares no code with ours.
// Served back to the client, each printed line must come out unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_api/fake_api_server.h"
#include "support/expected_envelopes.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(QUELLMARCH_SOURCE_DIR) / "fuzz" / "corpus" / "fuzz_answer_envelope";
const fs::path kChecker = fs::path(QUELLMARCH_SOURCE_DIR) / "tests" / "support" / "hardening_check_envelopes.py";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// python3 from the system directories, else from this process's PATH.
std::string findPython() {
  std::string dirs = "/usr/bin:/bin";
  if (const char* path = std::getenv("PATH")) dirs += std::string(":") + path;
  std::stringstream split(dirs);
  for (std::string dir; std::getline(split, dir, ':');) {
    const std::string candidate = dir + "/python3";
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

TEST(AnswerCorpusEndToEnd, EveryPrintedLineIsStrictJsonAndReadsBackUnchanged) {
  FakeApiServer server;
  ASSERT_TRUE(server.start());
  TempDir home;
  auto env = cleanEnvironment(home.path());
  env["QUELLMARCH_ENV"] = "local";
  env["QUELLMARCH_CONFIG_FILE"] =
      home.write("profile.json", "{\"profiles\":{\"local\":{\"url\":\"" + server.url() + "\"}}}");
  env["QUELLMARCH_TEST_KEYCHAIN"] = home.write(
      "keychain.json", R"j([{"service":"Quellmarch CLI (local)","account":"access-token","password":"tok-replay-1"}])j");

  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(kCorpus)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  ASSERT_FALSE(entries.empty()) << kCorpus;

  const auto runMe = [&](const std::string& answer, const std::string& what) {
    server.answer("GET", "/api/cli/me", reply(200, answer));
    const ProcessResult r = runClient({"me", "--json"}, env);
    EXPECT_EQ(r.err, "") << what;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << what << ": status " << r.exitCode;
    return r.out;
  };

  std::string printed;
  for (const fs::path& entry : entries) {
    const std::string name = entry.filename().string();
    const std::string line = runMe(readFile(entry), name);
    ASSERT_FALSE(line.empty()) << name;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << name << ": " << line;
    EXPECT_EQ(runMe(line, name + " served back"), line) << name;
    printed += line;

    // Entries with known lines show the answers really reach the client.
    if (name == "deep-chain") {
      // Objects 8,000 deep around a long string come out as sent.
      std::string chain;
      for (int i = 0; i < 8000; ++i) chain += "{\"a\":";
      chain += "\"" + std::string(70000, 'x') + "\"" + std::string(8000, '}');
      EXPECT_TRUE(line.ends_with(",\"data\":" + chain + R"(,"meta":{"command":"","truncated":false},"error":null})" "\n"));
    } else if (name == "full") {
      EXPECT_EQ(line,
                "{\"ok\":true,\"instructions\":\"i\",\"data\":{\"n\":1},\"meta\":{\"command\":\"c\","
                "\"truncated\":true,\"request_id\":\"r\"},\"error\":null}\n");
    } else if (name == "html") {
      EXPECT_EQ(line, failureLine("quellmarch me", "SERVER_ERROR", "Invalid response from Quellmarch CLI API."));
    }
  }

  const std::string python = findPython();
  ASSERT_FALSE(python.empty()) << "python3 is needed to check the lines";
  const std::string linesFile = home.write("lines.jsonl", printed);
  const ProcessResult check = runProgram(python, {kChecker.string(), linesFile}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(check.exitCode, 0);
}

}  // namespace
}  // namespace quellmarch::test
