// Every run that changes the profile file reads it and replaces it under the
// profile's lock file, so the change another run makes meanwhile is kept;
// runs that only read it never wait for that lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "cli/runner.h"
#include "config/device_id.h"
#include "config/profile_file.h"
#include "support/config_envelopes.h"
#include "support/file_locks.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::BackgroundRun;
using test::failureLine;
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

/// Compares texts of a mebibyte without printing them whole on a failure.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, differing from byte " << at << ": \""
                                       << actual.substr(at, 80) << "\" for \"" << expected.substr(at, 80) << "\"";
}

TEST(ProfileWriters, NoneWritesAProfileLargerThanTheReaderTakes) {
  TempDir dir;
  const std::string before = "{\"active_environment\":\"local\"}";
  const std::string path = dir.write("config.json", before);
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
  const std::string prefix =
      "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n      \"url\": \"";
  const std::string suffix = "\"\n    }\n  }\n}";
  const std::string base = "http://127.0.0.1:3000/?q=";
  // A URL that makes the written file exactly 1 MiB, the most the reader takes.
  const std::string fitting = base + std::string(1048576 - prefix.size() - suffix.size() - base.size(), 'a');
  const std::string refused = "write " + path + ": larger than 1048576 bytes";

  // One byte too many, and a URL of 180,000 bytes as typed whose "&" are
  // written as \u0026: both are refused, and the old file stays.
  for (const std::string& url : {fitting + "a", base + std::string(180000, '&')}) {
    EXPECT_TRUE(sameBytes(runCommand({"config", "set-url", "local", url}, env),
                          failureLine("quellmarch config set-url", "SERVER_ERROR", refused) + "exit 1"));
    EXPECT_TRUE(sameBytes(dir.read("config.json"), before));
  }

  EXPECT_TRUE(sameBytes(
      runCommand({"config", "set-url", "local", fitting}, env),
      successLine("quellmarch config set-url", "{\"environment\":\"local\",\"url\":\"" + fitting + "\"}") + "exit 0"));
  const std::string full = prefix + fitting + suffix;
  ASSERT_EQ(full.size(), 1048576u);
  EXPECT_TRUE(sameBytes(dir.read("config.json"), full));

  // "online" is one byte longer than "local", and a device identifier longer
  // still: neither fits any more.
  EXPECT_EQ(runCommand({"config", "use", "online"}, env),
            failureLine("quellmarch config use", "SERVER_ERROR", refused) + "exit 1");
  EXPECT_TRUE(sameBytes(dir.read("config.json"), full));
  const Result<std::string> id = ensureDeviceId(getenvFrom(&env), "local");
  EXPECT_EQ(id.error.text(), refused);
  EXPECT_EQ(id.value, "");
  EXPECT_TRUE(sameBytes(dir.read("config.json"), full));

  // The file still reads, so the next changes go through.
  EXPECT_EQ(runCommand({"config", "set-url", "local", "http://127.0.0.1:4010"}, env),
            successLine("quellmarch config set-url", "{\"environment\":\"local\",\"url\":\"http://127.0.0.1:4010\"}") +
                "exit 0");
  EXPECT_EQ(runCommand({"config", "use", "online"}, env),
            successLine("quellmarch config use", "{\"environment\":\"online\"}") + "exit 0");
  EXPECT_EQ(dir.read("config.json"), "{\n  \"active_environment\": \"online\",\n  \"profiles\": {\n    \"local\": {\n"
                                     "      \"url\": \"http://127.0.0.1:4010\"\n    }\n  }\n}");
}

/// A group of the test's own that no user on the machine needs.
constexpr gid_t kSharedGroup = 4322;

/// A folder for files of other users, inside one every user may pass through.
std::string foldersFor(const TempDir& dir, const std::string& name, uid_t uid, gid_t gid, unsigned mode) {
  test::setOwnerAndMode(dir.path(), 0, 0, 0711);
  const std::string folder = dir.path() + "/" + name;
  std::filesystem::create_directory(folder);
  test::setOwnerAndMode(folder, uid, gid, mode);
  return folder;
}

TEST(ProfileWriters, ALockFileMadeByRootServesTheProfilesUser) {
  const std::string kOnline = "{\n  \"active_environment\": \"online\"\n}";
  const std::string kLocal = "{\n  \"active_environment\": \"local\"\n}";
  // A lock file is writable by those who may write the profile, and by no
  // one else, not even to read: a reader could hold it.
  const struct {
    unsigned profileMode;
    std::string lock;
  } cases[] = {
      {0600, "65534:4322 0600"}, {0640, "65534:4322 0600"}, {0644, "65534:4322 0600"},
      {0660, "65534:4322 0660"}, {0664, "65534:4322 0660"}, {0666, "65534:4322 0666"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profileMode);
    TempDir dir;
    const std::string folder = foldersFor(dir, "home", test::kNobody, kSharedGroup, 0700);
    const std::string path = folder + "/config.json";
    dir.write("home/config.json", kLocal);
    test::setOwnerAndMode(path, test::kNobody, kSharedGroup, c.profileMode);
    const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
    // Root (sudo -E) changes the user's profile first and makes the lock.
    EXPECT_EQ(runCommand({"config", "use", "online"}, env),
              successLine("quellmarch config use", "{\"environment\":\"online\"}") + "exit 0");
    EXPECT_EQ(test::ownerAndMode(path + ".lock"), c.lock);
    char mode[8];
    std::snprintf(mode, sizeof mode, "0%o", c.profileMode);
    EXPECT_EQ(test::ownerAndMode(path), std::string("65534:4322 ") + mode);
    // The user can still change it.
    EXPECT_EQ(test::runAsUser({}, [&] { return runCommand({"config", "use", "local"}, env); }),
              successLine("quellmarch config use", "{\"environment\":\"local\"}") + "exit 0");
    EXPECT_EQ(dir.read("home/config.json"), kLocal);
  }

  // A lock an earlier root run made root's is left so; it locks the user out
  // until it is deleted.
  TempDir dir;
  const std::string folder = foldersFor(dir, "home", test::kNobody, test::kNobody, 0700);
  const std::string path = folder + "/config.json";
  dir.write("home/config.json", kLocal);
  test::setOwnerAndMode(path, test::kNobody, test::kNobody, 0600);
  dir.write("home/config.json.lock", "");
  test::setOwnerAndMode(path + ".lock", 0, 0, 0600);
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
  EXPECT_EQ(runCommand({"config", "use", "online"}, env),
            successLine("quellmarch config use", "{\"environment\":\"online\"}") + "exit 0");
  EXPECT_EQ(test::ownerAndMode(path + ".lock"), "0:0 0600");
  EXPECT_EQ(test::runAsUser({}, [&] { return runCommand({"config", "use", "local"}, env); }),
            failureLine("quellmarch config use", "SERVER_ERROR", "open " + path + ".lock: permission denied") +
                "exit 1");
  EXPECT_EQ(dir.read("home/config.json"), kOnline);
  std::filesystem::remove(path + ".lock");
  EXPECT_EQ(test::runAsUser({}, [&] { return runCommand({"config", "use", "local"}, env); }),
            successLine("quellmarch config use", "{\"environment\":\"local\"}") + "exit 0");
  EXPECT_EQ(test::ownerAndMode(path + ".lock"), "65534:65534 0600");
  EXPECT_EQ(dir.read("home/config.json"), kLocal);
}

TEST(ProfileWriters, AGroupMembersRewriteKeepsTheGroupAndTheBits) {
  TempDir dir;
  // A profile the members of one group share, in a folder they may write.
  const std::string folder = foldersFor(dir, "shared", 0, kSharedGroup, 0770);
  const std::string path = folder + "/config.json";
  dir.write("shared/config.json", kBefore);
  test::setOwnerAndMode(path, 0, kSharedGroup, 0660);
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
  const test::OtherUser member{test::kNobody, test::kNobody, {kSharedGroup}};
  EXPECT_EQ(test::runAsUser(member, [&] { return runCommand({"config", "use", "online"}, env); }),
            successLine("quellmarch config use", "{\"environment\":\"online\"}") + "exit 0");
  // The file is the member's now, as any replacement it makes is; the group
  // and the bits stay, and so does the lock it made for the group.
  EXPECT_EQ(test::ownerAndMode(path), "65534:4322 0660");
  EXPECT_EQ(test::ownerAndMode(path + ".lock"), "65534:4322 0660");
  EXPECT_EQ(dir.read("shared/config.json"),
            "{\n  \"active_environment\": \"online\",\n  \"profiles\": {\n    \"local\": {\n"
            "      \"url\": \"http://127.0.0.1:3000\"\n    }\n  }\n}");

  // Another member still reads and changes it.
  const test::OtherUser another{test::kNobody - 1, test::kNobody - 1, {kSharedGroup}};
  EXPECT_EQ(test::runAsUser(another, [&] { return runCommand({"config", "use", "local"}, env); }),
            successLine("quellmarch config use", "{\"environment\":\"local\"}") + "exit 0");
  EXPECT_EQ(test::ownerAndMode(path), "65533:4322 0660");
  EXPECT_EQ(dir.read("shared/config.json"),
            "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n"
            "      \"url\": \"http://127.0.0.1:3000\"\n    }\n  }\n}");
}

TEST(ProfileReaders, ALockHeldFromOutsideStallsNoReader) {
  const struct {
    std::string name;
    std::function<std::string(const EnvMap& env)> run;
    std::string answer;
  } cases[] = {
      {"config show", [](const EnvMap& env) { return runCommand({"config", "show", "--json"}, env); },
       successLine("quellmarch config show",
                   test::configShowData("http://127.0.0.1:4010", "stored-profile-url", "local")) +
           "exit 0"},
      {"a stored device identifier",
       [](const EnvMap& env) {
         const Result<std::string> id = ensureDeviceId(getenvFrom(&env), "local");
         return id.ok() ? id.value : "error: " + id.error.text();
       },
       "qlmx_AAECAwQFBgcICQoLDA0ODxAR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("config.json",
                                       "{\"active_environment\":\"local\",\"profiles\":{\"local\":{\"url\":"
                                       "\"http://127.0.0.1:4010\",\"device_id\":\"qlmx_AAECAwQFBgcICQoLDA0ODxAR\"}}}");
    const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
    // Another program holds the writers' lock and does not let go. A reader
    // that waited for it would wait for hours; the watch sees it try.
    HeldLock outsider(path + ".lock", true);
    const WaitLimit endless(kEndlessWait);
    const LockWatch watch(path + ".lock");
    std::string answer;
    BackgroundRun reader([&] { answer = c.run(env); });
    const bool waited = reader.waitsForTheLock(watch);
    outsider.release();
    reader.join();
    EXPECT_FALSE(waited);
    EXPECT_EQ(answer, c.answer);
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
