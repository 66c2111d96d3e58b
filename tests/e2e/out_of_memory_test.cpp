// Runs under an address-space cap: running out of memory gives the failure of
// the step it happened in, or status 1 without more output, never an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_api/fake_api_server.h"
#include "support/agent_query_texts.h"
#include "support/expected_envelopes.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096;
/// Room above what a run needs: enough for any ordinary run, far too little
/// for a file that never ends.
constexpr std::size_t kRoom = 64 * kMiB;

/// Whether this very binary runs `args` to status 0 under a cap of `capBytes`.
bool runsUnder(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               std::size_t capBytes) {
  return runClientWithMemoryCap(args, env, capBytes).exitCode == 0;
}

/// The smallest address-space cap, to the `unit`, above `fails` and at most
/// `runs` (both multiples of it; `runs` is known to be enough), under which
/// this very binary runs `args` to status 0.
std::size_t smallestCapBetween(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                               std::size_t fails, std::size_t runs, std::size_t unit) {
  while (runs - fails > unit) {
    const std::size_t middle = fails + (runs - fails) / unit / 2 * unit;
    (runsUnder(args, env, middle) ? runs : fails) = middle;
  }
  return runs;
}

/// The smallest address-space cap, to the MiB, under which this very binary
/// runs `args` to status 0: what its libc, allocator and libraries take with
/// this build. Every cap below is measured from it, so none holds only for the
/// footprint of one build. 0 when even 1 GiB is too little.
std::size_t smallestCapFor(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  if (!runsUnder(args, env, 1024 * kMiB)) return 0;
  return smallestCapBetween(args, env, 0, 1024 * kMiB, kMiB);
}

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kMemoryCapUsable) GTEST_SKIP() << "a sanitizer build cannot run under an address-space cap";
    env_ = cleanEnvironment(home_.path());
    startUp_ = smallestCapFor({"version"}, env_);
    ASSERT_NE(startUp_, 0u) << "the client does not start under a 1 GiB cap";
    cap_ = startUp_ + kRoom;
  }

  TempDir home_;
  std::map<std::string, std::string> env_;
  std::size_t startUp_ = 0;  ///< what `version` needs, to the MiB
  std::size_t cap_ = 0;      ///< room for any ordinary run of the client
};

TEST_F(OutOfMemory, RunningOutBeforeAnyCommandEndsWithStatusOneNeverAnAbort) {
  // Below what start-up needs, start-up itself runs out: first in the
  // program's static initialisers, where no catch can help and std::terminate
  // is called (an abort, unless the program has put its own handler in place
  // before them), and further down in the loader, which cannot map the
  // libraries and ends the run with its own status. The allocator grows its
  // heap by 128 KiB beyond what is asked, so the caps under which the
  // initialisers run out span at least that much: steps of 32 KiB cannot
  // step over them.
  constexpr int kLoaderFailed = 127;
  constexpr std::size_t kStep = 8 * kPage;
  const std::size_t startUp = smallestCapBetween({"version"}, env_, startUp_ - kMiB, startUp_, kPage);
  bool loaderReached = false;
  for (std::size_t cap = startUp - kPage; cap + kMiB > startUp && !loaderReached; cap -= kStep) {
    const ProcessResult r = runClientWithMemoryCap({"version"}, env_, cap);
    loaderReached = r.exitCode == kLoaderFailed;
    if (loaderReached) break;
    // A library's own initialiser may complain on standard error first.
    ASSERT_EQ(r.exitCode, 1) << (startUp - cap) / kPage << " pages below start-up: " << r.err;
    ASSERT_EQ(r.out, "");
  }
  EXPECT_TRUE(loaderReached) << "the loader still ran 1 MiB below start-up";
}

TEST_F(OutOfMemory, AProfileThatNeverEndsIsNotReadWhole) {
  // A zero device (1,5) of the test's own: it never ends.
  const std::string zero = home_.path() + "/zero";
  ASSERT_EQ(::mknod(zero.c_str(), S_IFCHR | 0644, ::makedev(1, 5)), 0);
  // Start-up reads the profile before any command runs.
  env_["QUELLMARCH_CONFIG_FILE"] = zero;
  const ProcessResult r = runClientWithMemoryCap({"version"}, env_, cap_);
  EXPECT_EQ(r.out, "0.2.17\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);

  // It reads as an unreadable profile does, and is not read at all.
  const ProcessResult use = runClientWithMemoryCap({"config", "use", "online"}, env_, cap_);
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
  // A zero device (1,5) of the test's own: it never ends.
  const std::string zero = home_.path() + "/zero";
  ASSERT_EQ(::mknod(zero.c_str(), S_IFCHR | 0644, ::makedev(1, 5)), 0);
  for (const auto& c : cases) {
    const ProcessResult r =
        runClientWithMemoryCap({"query", "sql", c.option, zero, "--json", kNoSensitiveOutput}, env_, cap_);
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 1);
  }
}

TEST_F(OutOfMemory, AnAnswerTooLargeForMemoryIsNeverReportedAsSuccess) {
  constexpr const char* kToken = "qm_out_of_memory_token";
  FakeApiOptions options;
  options.acceptedToken = kToken;
  constexpr std::size_t kAnswerBytes = 64 * kMiB;
  options.largeLeadsBytes = kAnswerBytes;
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
  // What a read of a small answer from the same server needs.
  const std::size_t reading = smallestCapFor({"me", "--json"}, env_);
  ASSERT_NE(reading, 0u) << "the client cannot read a small answer under a 1 GiB cap";

  // Too little room to receive the answer (half its size above what a small
  // read needs): it could not be read.
  const ProcessResult tight =
      runClientWithMemoryCap({"leads", "list", "--json"}, env_, reading + kAnswerBytes / 2);
  EXPECT_EQ(tight.out, invalid);
  EXPECT_EQ(tight.err, "");
  EXPECT_EQ(tight.exitCode, 1);

  // Room to receive the answer but not for it and its envelope line together
  // (one and a half times its size: the line holds the answer's data again).
  // Whether the decoding or the writing runs out depends on how much the
  // reader needs; either way the run fails and nothing but the failure shows.
  const ProcessResult roomier =
      runClientWithMemoryCap({"leads", "list", "--json"}, env_, reading + kAnswerBytes + kAnswerBytes / 2);
  EXPECT_TRUE(roomier.out.empty() || roomier.out == invalid) << roomier.out.substr(0, 200);
  EXPECT_EQ(roomier.err, "");
  EXPECT_EQ(roomier.exitCode, 1);
}

}  // namespace
}  // namespace quellmarch::test
