// Runs under an address-space cap: running out of memory gives the failure of
// the step it happened in, or status 1 without more output, never an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "fake_api/fake_api_server.h"
#include "support/agent_query_texts.h"
#include "support/expected_envelopes.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
/// The client itself starts in about 25 MiB of address space; this leaves
/// room for any ordinary run.
constexpr std::size_t kCap = 128 * kMiB;

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kMemoryCapUsable) GTEST_SKIP() << "a sanitizer build cannot run under an address-space cap";
    env_ = cleanEnvironment(home_.path());
  }

  TempDir home_;
  std::map<std::string, std::string> env_;
};

TEST_F(OutOfMemory, AProfileThatNeverEndsIsNotReadWhole) {
  // A zero device (1,5) of the test's own: it never ends.
  const std::string zero = home_.path() + "/zero";
  ASSERT_EQ(::mknod(zero.c_str(), S_IFCHR | 0644, ::makedev(1, 5)), 0);
  // Start-up reads the profile before any command runs.
  env_["QUELLMARCH_CONFIG_FILE"] = zero;
  const ProcessResult r = runClientWithMemoryCap({"version"}, env_, kCap);
  EXPECT_EQ(r.out, "0.2.17\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);

  // It reads as an unreadable profile does, and is not read at all.
  const ProcessResult use = runClientWithMemoryCap({"config", "use", "online"}, env_, kCap);
  EXPECT_EQ(use.out, failureLine("quellmarch config use", "SERVER_ERROR", "read " + zero + ": not a regular file"));
  EXPECT_EQ(use.exitCode, 1);
}

TEST_F(OutOfMemory, AnSqlFileThatNeverEndsCouldNotBeRead) {
  const struct {
    std::string option, line;
  } cases[] = {
      {"--sql-text-file", "Failed to read SQL text file.\n"},
      {"--sql-b64-file", "Failed to read SQL payload file.\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = runClientWithMemoryCap({"query", "sql", c.option, "/dev/zero", "--json", kNSO}, env_,
                                                   kCap);
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 1);
  }
}

TEST_F(OutOfMemory, AnAnswerTooLargeForMemoryIsNeverReportedAsSuccess) {
  constexpr const char* kToken = "qm_out_of_memory_token";
  FakeApiOptions options;
  options.acceptedToken = kToken;
  options.largeLeadsBytes = 64 * kMiB;
  FakeApiServer server(options);
  ASSERT_TRUE(server.start());
  env_["QUELLMARCH_ENV"] = "local";
  env_["QUELLMARCH_CONFIG_FILE"] = home_.write(
      "config.json", "{\"active_environment\":\"local\",\"profiles\":{\"local\":{\"url\":\"" + server.url() + "\"}}}");
  env_["QUELLMARCH_TEST_KEYCHAIN"] = home_.write(
      "keychain.json",
      std::string("[{\"service\":\"Quellmarch CLI (local)\",\"account\":\"access-token\",\"password\":\"") + kToken +
          "\"}]");
  const std::string invalid =
      failureLine("quellmarch leads list", "SERVER_ERROR", "Invalid response from Quellmarch CLI API.");

  // Too little room to receive the answer: it could not be read.
  const ProcessResult tight = runClientWithMemoryCap({"leads", "list", "--json"}, env_, 48 * kMiB);
  EXPECT_EQ(tight.out, invalid);
  EXPECT_EQ(tight.err, "");
  EXPECT_EQ(tight.exitCode, 1);

  // Room to receive the answer but not for it and its envelope line together.
  // Whether the decoding or the writing runs out depends on how much the
  // reader needs; either way the run fails and nothing but the failure shows.
  const ProcessResult roomier = runClientWithMemoryCap({"leads", "list", "--json"}, env_, kCap);
  EXPECT_TRUE(roomier.out.empty() || roomier.out == invalid) << roomier.out.substr(0, 200);
  EXPECT_EQ(roomier.err, "");
  EXPECT_EQ(roomier.exitCode, 1);
}

}  // namespace
}  // namespace quellmarch::test
