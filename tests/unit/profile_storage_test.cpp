#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "config/profile_storage.h"
#include "platform/file_lock.h"
#include "support/file_locks.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::BackgroundRun;
using test::HeldLock;
using test::lockIsFree;
using test::TempDir;

constexpr bool kExclusive = true;
constexpr bool kShared = false;

/// A rewrite that adds `tail` to what it read.
FileRewrite append(std::string tail) {
  return [tail](const FileRead& read) -> Result<std::optional<std::string>> {
    return std::optional<std::string>(read.bytes + tail);
  };
}

TEST(ProfileStorageLock, AReaderWaitsForTheWriterAndSeesTheWholeText) {
  TempDir dir;
  // What a writer that truncated the file has written so far.
  const std::string path = dir.write("config.json", "{\n  \"active_envi");
  HeldLock writer(path, kExclusive);
  FileRead read;
  BackgroundRun reader([&] { read = readWholeFile(path); });
  const bool waited = reader.waitsForALockOn(path);
  dir.write("config.json", "{\n  \"active_environment\": \"local\"\n}");
  writer.release();
  reader.join();
  EXPECT_TRUE(waited) << "read without waiting: " << read.bytes;
  EXPECT_EQ(read.bytes, "{\n  \"active_environment\": \"local\"\n}");
  EXPECT_FALSE(read.error.failed()) << read.error.text();
}

TEST(ProfileStorageLock, ReadersShareTheFileAndNeverCreateIt) {
  TempDir dir;
  const std::string path = dir.write("config.json", "{}");
  HeldLock otherReader(path, kShared);
  const FileRead read = readWholeFile(path);  // would wait forever if it took an exclusive lock
  EXPECT_EQ(read.bytes, "{}");

  for (const std::string& missing : {dir.path() + "/none.json", dir.path() + "/sub/none.json"}) {
    const FileRead none = readWholeFile(missing);
    EXPECT_TRUE(none.missing) << missing;
    EXPECT_FALSE(none.error.failed()) << none.error.text();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/none.json"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/sub"));
}

TEST(ProfileStorageLock, RewritesTakeTurnsSoNoChangeIsLost) {
  TempDir dir;
  const std::string path = dir.write("config.json", "a");
  HeldLock firstRun(path, kExclusive);
  BackgroundRun secondRun([&] { EXPECT_FALSE(rewriteFileLocked(path, 0700, 0600, append("+second")).failed()); });
  const bool waited = secondRun.waitsForALockOn(path);
  dir.write("config.json", "a+first");  // the first run's change, written under its lock
  firstRun.release();
  secondRun.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(dir.read("config.json"), "a+first+second");
}

TEST(ProfileStorageLock, TheLockSpansReadToWriteAndEndsWithTheRewrite) {
  TempDir dir;
  const Error refused = Error::make("refused");
  const struct {
    std::string name;
    Result<std::optional<std::string>> result;
    std::string after;
    std::string error;
  } cases[] = {
      {"new bytes", std::optional<std::string>("new"), "new", ""},
      {"nothing to write", std::optional<std::string>(), "old", ""},
      {"an error", refused, "old", "refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("config.json", "old");
    bool lockedWhileRewriting = false;
    const Error err = rewriteFileLocked(path, 0700, 0600, [&](const FileRead& read) {
      EXPECT_EQ(read.bytes, "old");
      lockedWhileRewriting = !lockIsFree(path, kShared);
      return c.result;
    });
    EXPECT_EQ(err.text(), c.error);
    EXPECT_TRUE(lockedWhileRewriting);
    EXPECT_TRUE(lockIsFree(path, kExclusive));
    EXPECT_EQ(dir.read("config.json"), c.after);
  }

  // Also when the write itself fails (a directory stands where the file
  // should be), the lock ends with the call.
  std::filesystem::create_directory(dir.path() + "/adir");
  EXPECT_EQ(rewriteFileLocked(dir.path() + "/adir", 0700, 0600, append("x")).text(),
            "open " + dir.path() + "/adir: is a directory");
  EXPECT_TRUE(lockIsFree(dir.path() + "/adir", kExclusive));
}

TEST(ProfileStorageLock, AMissingFileIsCreatedToBeLockedAndSeenEmpty) {
  TempDir dir;
  const mode_t savedMask = ::umask(022);
  const std::string path = dir.path() + "/a/b/config.json";
  FileRead seen;
  const Error err = rewriteFileLocked(path, 0700, 0600, [&](const FileRead& read) {
    seen = read;
    return Result<std::optional<std::string>>(std::optional<std::string>("{}"));
  });
  ::umask(savedMask);
  EXPECT_FALSE(err.failed()) << err.text();
  EXPECT_EQ(seen.bytes, "");
  EXPECT_FALSE(seen.error.failed());
  EXPECT_EQ(dir.read("a/b/config.json"), "{}");
  EXPECT_EQ(test::permissionBits(dir.path() + "/a"), 0700u);
  EXPECT_EQ(test::permissionBits(dir.path() + "/a/b"), 0700u);
  EXPECT_EQ(test::permissionBits(path), 0600u);
}

TEST(ProfileStorageLock, AFileReplacedWhileWaitingIsReadAgain) {
  TempDir dir;
  const std::string path = dir.write("config.json", "replaced");
  HeldLock onTheOldFile(path, kExclusive);
  BackgroundRun rewrite([&] { EXPECT_FALSE(rewriteFileLocked(path, 0700, 0600, append("+change")).failed()); });
  const bool waited = rewrite.waitsForALockOn(path);
  // An editor that saves by renaming a new file over the old one.
  const std::string fresh = dir.write("config.json.new", "edited");
  EXPECT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
  onTheOldFile.release();
  rewrite.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(dir.read("config.json"), "edited+change");
}

TEST(ProfileStorageLock, WithoutLockSupportFilesAreStillReadAndWritten) {
  TempDir dir;
  const std::string path = dir.write("config.json", "a");
  const auto saved = fileLockCall;
  for (const int failure : {ENOLCK, EOPNOTSUPP, EBADF}) {
    SCOPED_TRACE(failure);
    int calls = 0;
    fileLockCall = [&calls, failure](int, int) {
      ++calls;
      errno = failure;
      return -1;
    };
    EXPECT_EQ(readWholeFile(path).bytes, dir.read("config.json"));
    EXPECT_FALSE(rewriteFileLocked(path, 0700, 0600, append("b")).failed());
    const std::string created = "new-" + std::to_string(failure) + ".json";
    EXPECT_FALSE(rewriteFileLocked(dir.path() + "/" + created, 0700, 0600, append("c")).failed());
    EXPECT_EQ(dir.read(created), "c");
    EXPECT_EQ(calls, 3);
  }
  fileLockCall = saved;
  EXPECT_EQ(dir.read("config.json"), "abbb");
}

}  // namespace
}  // namespace quellmarch
