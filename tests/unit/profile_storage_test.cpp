#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "config/profile_storage.h"
#include "platform/file_lock.h"
#include "support/file_locks.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::BackgroundRun;
using test::CountedLockCall;
using test::HeldLock;
using test::kEndlessWait;
using test::lockIsFree;
using test::LockWatch;
using test::namesIn;
using test::TempDir;
using test::WaitLimit;

constexpr bool kExclusive = true;

/// A rewrite that adds `tail` to what it read.
FileRewrite append(std::string tail) {
  return [tail](const FileRead& read) -> Result<std::optional<std::string>> {
    return std::optional<std::string>(read.bytes + tail);
  };
}

TEST(ProfileStorageLock, ReadersTakeNoLockNeverWaitAndNeverCreateTheFile) {
  TempDir dir;
  const std::string path = dir.write("config.json", "{}");
  // A writer of another run holds the lock: the file it will rename into
  // place is not there yet, and the one there is whole.
  HeldLock writer(path + ".lock", kExclusive);
  const CountedLockCall lockCalls;
  const FileRead read = readProfileBytes(path);
  EXPECT_EQ(read.bytes, "{}");
  EXPECT_FALSE(read.error.failed()) << read.error.text();

  for (const std::string& missing : {dir.path() + "/none.json", dir.path() + "/sub/none.json"}) {
    const FileRead none = readProfileBytes(missing);
    EXPECT_TRUE(none.missing) << missing;
    EXPECT_FALSE(none.error.failed()) << none.error.text();
  }
  EXPECT_EQ(lockCalls.calls(), 0);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"config.json", "config.json.lock"}));
}

TEST(ProfileStorageLock, OnlyARegularFileIsReadOrReplaced) {
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = dir.path() + "/folder.json";
  std::filesystem::create_directory(folder);
  // A device made for the test, as the null device is (1,3).
  const std::string device = dir.path() + "/device.json";
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0644, ::makedev(1, 3)), 0);
  for (const std::string& path : {fifo, folder, device}) {
    SCOPED_TRACE(path);
    const unsigned modeBefore = test::permissionBits(path);
    // A FIFO without a writer would stall an open that waits.
    EXPECT_EQ(readProfileBytes(path).error.text(), "read " + path + ": not a regular file");
    bool rewriteCalled = false;
    const Error err = rewriteFileLocked(path, 0700, 0600, [&](const FileRead&) {
      rewriteCalled = true;
      return Result<std::optional<std::string>>(std::optional<std::string>("{}"));
    });
    EXPECT_EQ(err.text(), "read " + path + ": not a regular file");
    EXPECT_FALSE(rewriteCalled);
    EXPECT_EQ(test::permissionBits(path), modeBefore);
  }
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"device.json", "fifo.json", "folder.json"}));
  struct stat info {};
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(::lstat(device.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(ProfileStorageLock, RewritesTakeTurnsSoNoChangeIsLost) {
  TempDir dir;
  const std::string path = dir.write("config.json", "a");
  HeldLock firstRun(path + ".lock", kExclusive);
  // The second run waits for the release, however slow the machine.
  const WaitLimit endless(kEndlessWait);
  const LockWatch watch(path + ".lock");
  BackgroundRun secondRun([&] { EXPECT_FALSE(rewriteFileLocked(path, 0700, 0600, append("+second")).failed()); });
  const bool waited = secondRun.waitsForTheLock(watch);
  dir.write("config.json", "a+first");  // the first run's change, made under its lock
  firstRun.release();
  secondRun.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(dir.read("config.json"), "a+first+second");
}

TEST(ProfileStorageLock, AWriterGivesUpAfterTheBoundAndWritesNothing) {
  TempDir dir;
  const std::string path = dir.write("config.json", "old");
  // Another run holds the lock and does not let go (stopped by Ctrl-Z).
  HeldLock stoppedRun(path + ".lock", kExclusive);
  const WaitLimit shortened(std::chrono::milliseconds(20));
  const LockWatch watch(path + ".lock");
  bool rewriteCalled = false;
  const Error err = rewriteFileLocked(path, 0700, 0600, [&](const FileRead&) {
    rewriteCalled = true;
    return Result<std::optional<std::string>>(std::optional<std::string>("new"));
  });
  EXPECT_EQ(err.text(), "lock " + path + ".lock: timed out");
  EXPECT_GE(watch.busyTries(), 1);
  EXPECT_FALSE(rewriteCalled);
  EXPECT_EQ(dir.read("config.json"), "old");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"config.json", "config.json.lock"}));
}

TEST(ProfileStorageLock, ALockPathThatIsNoRegularFileIsRefusedAtOnce) {
  TempDir dir;
  const std::string path = dir.write("config.json", "old");
  const std::string lock = path + ".lock";
  // Planted by another local user: a FIFO, which would stall an open that
  // waits, and a device made for the test, as the null device is (1,3).
  const struct {
    std::string name;
    mode_t type;
  } cases[] = {{"FIFO", S_IFIFO}, {"device", S_IFCHR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(lock);
    ASSERT_EQ(::mknod(lock.c_str(), c.type | 0644, c.type == S_IFCHR ? ::makedev(1, 3) : 0), 0);
    const unsigned modeBefore = test::permissionBits(lock);
    // Had the run gone on trying, the test would never end.
    const WaitLimit endless(kEndlessWait);
    const CountedLockCall lockCalls;
    bool rewriteCalled = false;
    const Error err = rewriteFileLocked(path, 0700, 0600, [&](const FileRead&) {
      rewriteCalled = true;
      return Result<std::optional<std::string>>(std::optional<std::string>("new"));
    });
    EXPECT_EQ(err.text(), "lock " + lock + ": not a regular file");
    EXPECT_FALSE(rewriteCalled);
    EXPECT_EQ(lockCalls.calls(), 0);
    EXPECT_EQ(dir.read("config.json"), "old");
    EXPECT_EQ(test::permissionBits(lock), modeBefore);
    struct stat info {};
    ASSERT_EQ(::lstat(lock.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, c.type);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"config.json", "config.json.lock"}));
  }
}

TEST(ProfileStorageLock, TheLockSpansReadToReplaceAndEndsWithTheRewrite) {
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
      lockedWhileRewriting = !lockIsFree(path + ".lock", kExclusive);
      return c.result;
    });
    EXPECT_EQ(err.text(), c.error);
    EXPECT_TRUE(lockedWhileRewriting);
    EXPECT_TRUE(lockIsFree(path + ".lock", kExclusive));
    EXPECT_EQ(dir.read("config.json"), c.after);
    // The lock file stays for the next run; no temporary file does.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"config.json", "config.json.lock"}));
  }
}

TEST(ProfileStorageLock, AMissingFileIsSeenMissingAndMadeOnlyByTheReplacement) {
  TempDir dir;
  const mode_t savedMask = ::umask(022);
  const std::string path = dir.path() + "/a/b/config.json";
  FileRead seen;
  const Error unchanged = rewriteFileLocked(path, 0700, 0600, [&](const FileRead& read) {
    seen = read;
    return Result<std::optional<std::string>>(std::optional<std::string>());
  });
  EXPECT_FALSE(unchanged.failed()) << unchanged.text();
  EXPECT_TRUE(seen.missing);
  EXPECT_FALSE(std::filesystem::exists(path));

  const Error err = rewriteFileLocked(path, 0700, 0600, append("{}"));
  ::umask(savedMask);
  EXPECT_FALSE(err.failed()) << err.text();
  EXPECT_EQ(dir.read("a/b/config.json"), "{}");
  EXPECT_EQ(test::permissionBits(dir.path() + "/a"), 0700u);
  EXPECT_EQ(test::permissionBits(dir.path() + "/a/b"), 0700u);
  EXPECT_EQ(test::permissionBits(path), 0600u);
}

TEST(ProfileStorageLock, AFileReplacedWhileWaitingIsReadAgain) {
  TempDir dir;
  const std::string path = dir.write("config.json", "replaced");
  HeldLock otherRun(path + ".lock", kExclusive);
  const WaitLimit endless(kEndlessWait);
  const LockWatch watch(path + ".lock");
  BackgroundRun rewrite([&] { EXPECT_FALSE(rewriteFileLocked(path, 0700, 0600, append("+change")).failed()); });
  const bool waited = rewrite.waitsForTheLock(watch);
  // An editor that saves by renaming a new file over the old one.
  const std::string fresh = dir.write("config.json.new", "edited");
  EXPECT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
  otherRun.release();
  rewrite.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(dir.read("config.json"), "edited+change");
}

TEST(ProfileStorageLock, ALockFileReplacedWhileWaitingIsTakenAtItsNewName) {
  TempDir dir;
  const std::string path = dir.write("config.json", "a");
  const std::string lock = path + ".lock";
  HeldLock firstRun(lock, kExclusive);
  // The lock file that will be renamed over the first, already held by a run
  // that comes later.
  const std::string fresh = dir.write("fresh.lock", "");
  HeldLock laterRun(fresh, kExclusive);
  const WaitLimit endless(kEndlessWait);
  const LockWatch watchFirst(lock);
  const LockWatch watchLater(fresh);
  BackgroundRun waiting([&] { EXPECT_FALSE(rewriteFileLocked(path, 0700, 0600, append("+waiting")).failed()); });
  const bool waitedForTheFirst = waiting.waitsForTheLock(watchFirst);
  EXPECT_EQ(std::rename(fresh.c_str(), lock.c_str()), 0);
  // The old lock file, once let go, guards nothing: the waiting run must
  // take the one now at the path, and wait for the later run there.
  firstRun.release();
  const bool waitedForTheLater = waiting.waitsForTheLock(watchLater);
  dir.write("config.json", "a+later");  // the later run's change, made under its lock
  laterRun.release();
  waiting.join();
  EXPECT_TRUE(waitedForTheFirst);
  EXPECT_TRUE(waitedForTheLater);
  EXPECT_EQ(dir.read("config.json"), "a+later+waiting");
}

TEST(ProfileStorageLock, WithoutLockSupportFilesAreStillReadAndWritten) {
  TempDir dir;
  const std::string path = dir.write("config.json", "a");
  for (const int failure : {ENOLCK, EOPNOTSUPP, EBADF}) {
    SCOPED_TRACE(failure);
    const CountedLockCall noLocks(failure);
    EXPECT_EQ(readProfileBytes(path).bytes, dir.read("config.json"));
    EXPECT_FALSE(rewriteFileLocked(path, 0700, 0600, append("b")).failed());
    const std::string created = "new-" + std::to_string(failure) + ".json";
    EXPECT_FALSE(rewriteFileLocked(dir.path() + "/" + created, 0700, 0600, append("c")).failed());
    EXPECT_EQ(dir.read(created), "c");
    EXPECT_EQ(noLocks.calls(), 2);
  }
  EXPECT_EQ(dir.read("config.json"), "abbb");
}

}  // namespace
}  // namespace quellmarch
