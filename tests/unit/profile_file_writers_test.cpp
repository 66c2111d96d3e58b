// Every run that changes the profile file reads it and replaces it under the
// profile's lock file, so the change another run makes meanwhile is kept.
#include <gtest/gtest.h>

#include <functional>

#include "cli/runner.h"
#include "config/device_id.h"
#include "support/config_envelopes.h"
#include "support/file_locks.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::BackgroundRun;
using test::HeldLock;
using test::LockWatch;
using test::successLine;
using test::TempDir;

const char* const kBefore = "{\"active_environment\":\"local\",\"profiles\":{\"local\":{\"url\":\"http://127.0.0.1:3000\"}}}";
/// What another run writes while it holds the lock and the writer under test
/// waits: the online URL.
const char* const kOtherRunsChange =
    "{\"active_environment\":\"local\",\"profiles\":{\"local\":{\"url\":\"http://127.0.0.1:3000\"},"
    "\"online\":{\"url\":\"https://other.example\"}}}";

std::string runCommand(const Args& words, const EnvMap& env) {
  StringWriter out;
  const int status = executeWithOptions(words, out, &env, nullptr);
  return out.str() + "exit " + std::to_string(status);
}

/// The file after the writer under test changed what the other run left.
std::string fileWith(const std::string& active, const std::string& localMembers) {
  return "{\n  \"active_environment\": \"" + active + "\",\n  \"profiles\": {\n    \"local\": {\n" + localMembers +
         "\n    },\n    \"online\": {\n      \"url\": \"https://other.example\"\n    }\n  }\n}";
}

TEST(ProfileWriters, EachWaitsForAnotherRunAndKeepsItsChange) {
  const struct {
    std::string name;
    /// Runs the writer and gives what it answered.
    std::function<std::string(const EnvMap& env)> run;
    std::function<void(const std::string& answer, const std::string& file)> check;
  } cases[] = {
      {"config use", [](const EnvMap& env) { return runCommand({"config", "use", "online"}, env); },
       [](const std::string& answer, const std::string& file) {
         EXPECT_EQ(answer, successLine("quellmarch config use", "{\"environment\":\"online\"}") + "exit 0");
         EXPECT_EQ(file, fileWith("online", "      \"url\": \"http://127.0.0.1:3000\""));
       }},
      {"config set-url",
       [](const EnvMap& env) { return runCommand({"config", "set-url", "local", "http://127.0.0.1:4010"}, env); },
       [](const std::string& answer, const std::string& file) {
         EXPECT_EQ(answer, successLine("quellmarch config set-url",
                                       "{\"environment\":\"local\",\"url\":\"http://127.0.0.1:4010\"}") +
                               "exit 0");
         EXPECT_EQ(file, fileWith("local", "      \"url\": \"http://127.0.0.1:4010\""));
       }},
      {"device identifier",
       [](const EnvMap& env) {
         const Result<std::string> id = ensureDeviceID(getenvFrom(&env), "local");
         return id.ok() ? id.value : "error: " + id.error.text();
       },
       [](const std::string& answer, const std::string& file) {
         EXPECT_TRUE(validDeviceID(answer)) << answer;
         EXPECT_EQ(file, fileWith("local", "      \"url\": \"http://127.0.0.1:3000\",\n      \"device_id\": \"" +
                                               answer + "\""));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("config.json", kBefore);
    const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
    HeldLock otherRun(path + ".lock", true);
    const LockWatch watch(path + ".lock");
    std::string answer;
    BackgroundRun writer([&] { answer = c.run(env); });
    const bool waited = writer.waitsForTheLock(watch);
    dir.write("config.json", kOtherRunsChange);
    otherRun.release();
    writer.join();
    EXPECT_TRUE(waited);
    c.check(answer, dir.read("config.json"));
  }
}

}  // namespace
}  // namespace quellmarch
