// The profile survives what the machine does to a run: a full disk, a FIFO
// or a lock in the way. A run never waits on the profile unless it changes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/config_envelopes.h"
#include "support/file_locks.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

class ProfileFaultsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = cleanEnvironment(home_.path());
    std::filesystem::create_directories(folder_);
  }

  TempDir home_;
  const std::string folder_ = home_.path() + "/.config/quellmarch";
  const std::string path_ = folder_ + "/config.json";
  std::map<std::string, std::string> env_;
};

TEST_F(ProfileFaultsEndToEnd, AFullDiskKeepsTheOldProfileByteForByte) {
  // Larger than the room left, with a device identifier that must survive.
  const std::string old = "{\"active_environment\":\"local\",\"profiles\":{\"local\":{\"url\":\"http://127.0.0.1:3000/" +
                          std::string(16384, 'p') + "\",\"device_id\":\"qlmx_AAECAwQFBgcICQoLDA0ODxAR\"}}}";
  home_.write(".config/quellmarch/config.json", old);
  // Room for the answer line on standard output, not for the new profile.
  const ProcessResult r = runClientWithFileSizeCap({"config", "use", "online"}, env_, 4096);
  EXPECT_EQ(r.out, failureLine("quellmarch config use", "SERVER_ERROR", "write " + path_ + ": file too large"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(home_.read(".config/quellmarch/config.json"), old);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"config.json", "config.json.lock"}));

  // With room again, the same change goes through.
  const ProcessResult again = runClient({"config", "use", "online"}, env_);
  EXPECT_EQ(again.out, successLine("quellmarch config use", "{\"environment\":\"online\"}"));
  EXPECT_EQ(home_.read(".config/quellmarch/config.json").rfind("{\n  \"active_environment\": \"online\",", 0), 0u);
}

TEST_F(ProfileFaultsEndToEnd, AFifoAsTheProfileStallsNoRun) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  // Nothing ever writes to the FIFO: a run that opened it to read would wait
  // forever.
  const ProcessResult version = runClient({"version"}, env_);
  EXPECT_EQ(version.out, "0.2.17\n");
  EXPECT_EQ(version.exitCode, 0);

  const ProcessResult show = runClient({"config", "show", "--json"}, env_);
  EXPECT_EQ(show.out,
            successLine("quellmarch config show", configShowData("https://quellmarch.example", "build-default", "online")));
  EXPECT_EQ(show.exitCode, 0);

  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"config", "use", "local"},
        std::vector<std::string>{"config", "set-url", "local", "http://127.0.0.1:4010"}}) {
    const ProcessResult r = runClient(words, env_);
    EXPECT_EQ(r.out, failureLine("quellmarch config " + words[1], "SERVER_ERROR", "read " + path_ + ": not a regular file"));
    EXPECT_EQ(r.exitCode, 1);
  }
  struct stat info {};
  ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"config.json"});
}

TEST_F(ProfileFaultsEndToEnd, ALockHeldFromOutsideStallsNoReader) {
  home_.write(".config/quellmarch/config.json", "{\"active_environment\":\"local\"}");
  // Another program holds the writers' lock and does not let go.
  HeldLock outsider(path_ + ".lock", true);
  const ProcessResult version = runClient({"version"}, env_);
  EXPECT_EQ(version.out, "0.2.17\n");
  EXPECT_EQ(version.exitCode, 0);
  const ProcessResult show = runClient({"config", "show", "--json"}, env_);
  EXPECT_EQ(show.out,
            successLine("quellmarch config show", configShowData("http://127.0.0.1:3000", "stored-profile", "local")));
  EXPECT_EQ(show.exitCode, 0);
}

}  // namespace
}  // namespace quellmarch::test
