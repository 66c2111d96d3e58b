// Every run that changes the profile file reads it and replaces it under the
// profile's lock file, so the change another run makes meanwhile is kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>

#include "cli/runner.h"
#include "config/device_id.h"
#include "config/profile_file.h"
#include "support/config_envelopes.h"
#include "support/file_locks.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::BackgroundRun;
using test::HeldLock;
using test::kEndlessWait;
using test::LockWatch;
using test::successLine;
using test::TempDir;
using test::WaitLimit;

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
         const Result<std::string> id = ensureDeviceId(getenvFrom(&env), "local");
         return id.ok() ? id.value : "error: " + id.error.text();
       },
       [](const std::string& answer, const std::string& file) {
         EXPECT_TRUE(validDeviceId(answer)) << answer;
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
    // The writer waits for the release, however slow the machine.
    const WaitLimit endless(kEndlessWait);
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

/// The two states a writer flips the profile between; both keep the device
/// identifier.
const char* const kLocalProfile =
    "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n"
    "      \"url\": \"http://127.0.0.1:3000\",\n      \"device_id\": \"qlmx_AAECAwQFBgcICQoLDA0ODxAR\"\n    }\n  }\n}";
const char* const kOnlineProfile =
    "{\n  \"active_environment\": \"online\",\n  \"profiles\": {\n    \"local\": {\n"
    "      \"url\": \"http://127.0.0.1:3000\",\n      \"device_id\": \"qlmx_AAECAwQFBgcICQoLDA0ODxAR\"\n    }\n  }\n}";

/// A child process that changes the profile over and over (as `config use`
/// does, one environment then the other) until it is killed. It says when it
/// has started, so that the kill lands inside its writes.
pid_t startFlippingWriter(const EnvMap& env) {
  int started[2];
  if (::pipe(started) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(started[0]);
    const Getenv getenv = getenvFrom(&env);
    bool signalled = false;
    for (int i = 0;; ++i) {
      const Error err = updateProfileFile(getenv, [i](ProfileFile& pf) {
        pf.activeEnvironment = i % 2 == 0 ? "online" : "local";
        return true;
      });
      if (err.failed()) ::_exit(2);
      if (!signalled) {
        signalled = true;
        if (::write(started[1], "s", 1) != 1) ::_exit(3);
      }
    }
  }
  ::close(started[1]);
  char c = 0;
  const bool ok = pid > 0 && ::read(started[0], &c, 1) == 1;
  ::close(started[0]);
  return ok ? pid : -1;
}

TEST(ProfileWriters, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
  TempDir dir;
  const std::string path = dir.write("config.json", kLocalProfile);
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
  const int signals[] = {SIGINT, SIGTERM, SIGKILL};
  // Where each kill lands varies with the pause; whatever it is, the outcome
  // must be one of the two whole files.
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pauseMicros(0, 2000);
  constexpr int kKills = 120;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const pid_t writer = startFlippingWriter(env);
    ASSERT_GT(writer, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(pauseMicros(random));
    while (std::chrono::steady_clock::now() < until) {
    }
    ASSERT_EQ(::kill(writer, signals[kill % 3]), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);
    const std::string after = dir.read("config.json");
    ASSERT_TRUE(after == kLocalProfile || after == kOnlineProfile) << after;
  }
  // Temporary files a killed run left are never read: the profile still
  // reads, and the next change goes through.
  EXPECT_EQ(runCommand({"config", "use", "local"}, env),
            successLine("quellmarch config use", "{\"environment\":\"local\"}") + "exit 0");
  EXPECT_EQ(dir.read("config.json"), kLocalProfile);
}

}  // namespace
}  // namespace quellmarch
