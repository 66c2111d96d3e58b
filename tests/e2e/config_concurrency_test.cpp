// Agents start runs in parallel: runs that change the profile file at the
// same time must each keep their change and leave a file that reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/config_envelopes.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

struct Change {
  std::vector<std::string> args;
  std::string out;
};

/// Each round starts one run per field, all at once, each setting its field
/// to a value no earlier round used: a change lost to another run, or a torn
/// file, shows as an old value, a failed run or bytes that are not the ones
/// below. Which run wins the lock first changes nothing in the outcome.
TEST(ConfigConcurrencyEndToEnd, RunsAtOnceKeepEveryChange) {
  constexpr int kRounds = 30;
  TempDir home;
  const auto env = cleanEnvironment(home.path());
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other round starts without the file or its folders, so the runs
    // also meet while creating it.
    if (round % 2 == 0) std::filesystem::remove_all(home.path() + "/.config");
    const std::string active = round % 2 == 0 ? "online" : "local";
    const std::string localUrl = "http://127.0.0.1:" + std::to_string(3000 + round) + "/";
    const std::string onlineUrl = "https://quellmarch.example/r" + std::to_string(round);
    const Change changes[] = {
        {{"config", "use", active}, successLine("quellmarch config use", "{\"environment\":\"" + active + "\"}")},
        {{"config", "set-url", "local", localUrl},
         successLine("quellmarch config set-url", "{\"environment\":\"local\",\"url\":\"" + localUrl + "\"}")},
        {{"config", "set-url", "online", onlineUrl},
         successLine("quellmarch config set-url", "{\"environment\":\"online\",\"url\":\"" + onlineUrl + "\"}")},
    };
    std::vector<StartedProcess> runs;
    for (const Change& c : changes) runs.push_back(startClient(c.args, env));
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const ProcessResult r = waitProgram(runs[i]);
      EXPECT_EQ(r.out, changes[i].out) << changes[i].args[1];
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.exitCode, 0);
    }
    EXPECT_EQ(home.read(".config/quellmarch/config.json"),
              "{\n  \"active_environment\": \"" + active + "\",\n  \"profiles\": {\n    \"local\": {\n"
              "      \"url\": \"" + localUrl + "\"\n    },\n    \"online\": {\n"
              "      \"url\": \"" + onlineUrl + "\"\n    }\n  }\n}");
  }
}

TEST(ConfigConcurrencyEndToEnd, AProfileThatIsALinkStaysOne) {
  TempDir home;
  const auto env = cleanEnvironment(home.path());
  // Kept with the user's dotfiles and linked into place.
  const std::string target = home.write("dotfiles/quellmarch.json", "{\"active_environment\":\"online\"}");
  std::filesystem::create_directories(home.path() + "/.config/quellmarch");
  const std::string link = home.path() + "/.config/quellmarch/config.json";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const ProcessResult r = runClient({"config", "set-url", "local", "http://127.0.0.1:4010"}, env);
  EXPECT_EQ(r.out,
            successLine("quellmarch config set-url", "{\"environment\":\"local\",\"url\":\"http://127.0.0.1:4010\"}"));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(home.read("dotfiles/quellmarch.json"),
            "{\n  \"active_environment\": \"online\",\n  \"profiles\": {\n    \"local\": {\n"
            "      \"url\": \"http://127.0.0.1:4010\"\n    }\n  }\n}");
}

}  // namespace
}  // namespace quellmarch::test
