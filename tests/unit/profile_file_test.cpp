/*
 * Tests how the profile file's path is chosen from the environment, how it is read, and how
 * updateProfileFile writes it. Each test hands in its environment as an EnvMap through getenvFrom,
 * so the process's own variables are never read. Reads are checked for empty, missing, malformed
 * and oversized files. Writes go through the `save` helper, which replaces the whole record inside
 * an update. Those tests check the modes of created directories and files, that the replacement is
 * a new inode keeping the old mode and owner, how symbolic links are followed, and the exact error
 * texts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "config/profile_file.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::namesIn;
using test::TempDir;

// `mode` holds the permission bits only, `inode` tells a replaced file from one rewritten in
// place, and owner and group show what the replacement kept.
struct FileInfo {
  unsigned mode;
  ino_t inode;
  uid_t owner;
  gid_t group;
};

FileInfo stat(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Masking with 07777 drops the file-type bits, so a regular file at 0600 compares equal to
  // 0600u.
  return {static_cast<unsigned>(info.st_mode & 07777), info.st_ino, info.st_uid, info.st_gid};
}

/// Writes `pf` over whatever the file holds, the way every writer changes it.
Error save(const EnvMap& env, const ProfileFile& pf) {
  // The callback receives the record as read; assigning `pf` discards it, so what gets written
  // depends only on `pf`.
  return updateProfileFile(getenvFrom(&env), [&pf](ProfileFile& read) {
    read = pf;
    return true;
  });
}

/// Sets the file-creation mask for one test and restores it.
class UmaskGuard {
 public:
  // `umask` returns the previous mask; the destructor puts it back so later tests see the original
  // mask.
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(ConfigProfilePath, FirstNonEmptySourceWins) {
  const struct {
    EnvMap env;
    std::string path;
  } cases[] = {
      {{{"QUELLMARCH_CONFIG_FILE", "~/a//b/../c.json"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "~/a//b/../c.json"},
      {{{"QUELLMARCH_CONFIG_FILE", ""}, {"XDG_CONFIG_HOME", "/x//y/./z/../"}, {"HOME", "/h"}},
       "/x/y/quellmarch/config.json"},
      {{{"XDG_CONFIG_HOME", "rel/../../up"}}, "../up/quellmarch/config.json"},
      {{{"XDG_CONFIG_HOME", "/../.."}}, "/quellmarch/config.json"},
      {{{"HOME", "/home/u/"}}, "/home/u/.config/quellmarch/config.json"},
      {{{"HOME", "."}}, ".config/quellmarch/config.json"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(configPath(getenvFrom(&c.env)), c.path) << c.path;
}

TEST(ConfigProfileFile, MissingEmptyAndAbsentFilesReadAsEmpty) {
  TempDir dir;
  const EnvMap noPath;
  const EnvMap missing{{"QUELLMARCH_CONFIG_FILE", dir.path() + "/nope/config.json"}};
  const EnvMap empty{{"QUELLMARCH_CONFIG_FILE", dir.write("empty.json", "")}};
  const EnvMap null{{"QUELLMARCH_CONFIG_FILE", dir.write("null.json", "null")}};
  // No path, a file under a missing directory, an empty file and a file holding `null` all read as
  // an empty record with no error.
  for (const EnvMap* env : {&noPath, &missing, &empty, &null}) {
    const Result<ProfileFile> r = loadProfileFile(getenvFrom(env));
    EXPECT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(r.value.activeEnvironment, "");
    EXPECT_TRUE(r.value.profiles.empty());
  }
}

TEST(ConfigProfileFile, ReadFailuresAndBadText) {
  TempDir dir;
  dir.write("plain", "x");
  std::filesystem::create_directory(dir.path() + "/adir");
  const struct {
    std::string path, message;
  } cases[] = {
      {dir.path() + "/plain/config.json", "open " + dir.path() + "/plain/config.json: not a directory"},
      {dir.path() + "/adir", "read " + dir.path() + "/adir: not a regular file"},
  };
  for (const auto& c : cases) {
    const EnvMap env{{"QUELLMARCH_CONFIG_FILE", c.path}};
    EXPECT_EQ(loadProfileFile(getenvFrom(&env)).error.text(), c.message);
  }
  // Blank text, an unclosed object, an array, trailing text and a wrongly typed member all fail.
  // `rfind` at position 0 checks only the "parse profile file: " prefix.
  for (const char* text : {" ", "\n", "{\"active_environment\":\"local\"", "[]", "{} x", "{\"profiles\":5}"}) {
    const EnvMap env{{"QUELLMARCH_CONFIG_FILE", dir.write("bad.json", text)}};
    const Result<ProfileFile> r = loadProfileFile(getenvFrom(&env));
    EXPECT_EQ(r.error.text().rfind("parse profile file: ", 0), 0u) << text << " gave " << r.error.text();
  }
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE",
                    dir.write("typed.json", "{\"Active_Environment\":\"local\",\"profiles\":[]}")}};
  const Result<ProfileFile> r = loadProfileFile(getenvFrom(&env));
  // Member names match without regard to case. A type error in a later member still leaves the
  // members decoded before it in the result.
  EXPECT_EQ(r.error.text(), "parse profile file: json: cannot unmarshal array into field profiles of type object");
  EXPECT_EQ(r.value.activeEnvironment, "local");
}

TEST(ConfigProfileFile, ReadsAtMostOneMebibyte) {
  TempDir dir;
  // A sound profile padded with blanks up to the limit still reads; one more
  // byte is a read failure. (A file that never ends is read by the end-to-end
  // tests, under a memory cap.)
  const std::string profile = "{\"active_environment\":\"local\"}";
  // The profile is 30 bytes, so 1048546 blanks make the file exactly 1 << 20 = 1048576 bytes.
  const std::string full = dir.write("full.json", profile + std::string((1u << 20) - profile.size(), ' '));
  const EnvMap fullEnv{{"QUELLMARCH_CONFIG_FILE", full}};
  const Result<ProfileFile> read = loadProfileFile(getenvFrom(&fullEnv));
  EXPECT_TRUE(read.ok()) << read.error.text();
  EXPECT_EQ(read.value.activeEnvironment, "local");

  // At 1048577 bytes the read fails, and the result stays empty rather than partly filled.
  const std::string over = dir.write("over.json", profile + std::string((1u << 20) - profile.size() + 1, ' '));
  const EnvMap overEnv{{"QUELLMARCH_CONFIG_FILE", over}};
  const Result<ProfileFile> r = loadProfileFile(getenvFrom(&overEnv));
  EXPECT_EQ(r.error.text(), "read " + over + ": file too large");
  EXPECT_EQ(r.value.activeEnvironment, "");
  EXPECT_TRUE(r.value.profiles.empty());
}

TEST(ConfigProfileFile, SaveCreatesPrivateDirectoriesAndFile) {
  // Under mask 022, newly created directories would usually be 0755 and files 0644. The expected
  // 0700 and 0600 show that the save sets these modes itself.
  UmaskGuard mask(022);
  TempDir dir;
  const std::string path = dir.path() + "/a/b/config.json";
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
  ASSERT_EQ(save(env, ProfileFile{}).text(), "");
  // An empty record is written as "{}" with no trailing newline.
  EXPECT_EQ(dir.read("a/b/config.json"), "{}");
  EXPECT_EQ(stat(dir.path() + "/a").mode, 0700u);
  EXPECT_EQ(stat(dir.path() + "/a/b").mode, 0700u);
  EXPECT_EQ(stat(path).mode, 0600u);
}

TEST(ConfigProfileFile, SaveReplacesTheFileWholeKeepingItsModeAndOwner) {
  UmaskGuard mask(022);
  TempDir dir;
  const std::string path = dir.write("config.json", "{\"active_environment\":\"local\", \"extra\": 1, \"padding\": \"" +
                                                        std::string(200, 'x') + "\"}");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Run as root: the replacement can be given the old file's owner.
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  // An existing directory at 0755 shows that a later save through a link inside it does not
  // tighten it.
  std::filesystem::create_directory(dir.path() + "/kept");
  ASSERT_EQ(::chmod((dir.path() + "/kept").c_str(), 0755), 0);
  const FileInfo before = stat(path);
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
  ASSERT_EQ(save(env, ProfileFile{"online", {}}).text(), "");
  // The output is indented by two spaces and has no trailing newline. The unknown members "extra"
  // and "padding" from the old text are dropped.
  EXPECT_EQ(dir.read("config.json"), "{\n  \"active_environment\": \"online\"\n}");
  const FileInfo after = stat(path);
  EXPECT_EQ(after.mode, 0644u);
  EXPECT_EQ(after.owner, 4321u);
  EXPECT_EQ(after.group, 4322u);
  EXPECT_NE(after.inode, before.inode);  // a new file, renamed into place
  // Only the profile, its lock file and the test's folder remain, so no temporary file is left
  // behind.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"config.json", "config.json.lock", "kept"}));

  // A symbolic link stays a link; its target is replaced, and the lock file
  // sits beside the target.
  const std::string link = dir.path() + "/kept/link.json";
  // The relative link target is resolved from `kept`, so it names `config.json` in the test
  // directory.
  ASSERT_EQ(::symlink("../config.json", link.c_str()), 0);
  const EnvMap viaLink{{"QUELLMARCH_CONFIG_FILE", link}};
  ASSERT_EQ(save(viaLink, ProfileFile{}).text(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(dir.read("config.json"), "{}");
  EXPECT_EQ(stat(path).mode, 0644u);
  EXPECT_EQ(stat(dir.path() + "/kept").mode, 0755u);
  // Nothing is created beside the link itself: the lock and the replacement live next to the
  // target.
  EXPECT_EQ(namesIn(dir.path() + "/kept"), std::vector<std::string>{"link.json"});

  // A dangling link's target is made, as writing through the link made it.
  const std::string dangling = dir.path() + "/kept/dangling.json";
  ASSERT_EQ(::symlink((dir.path() + "/made.json").c_str(), dangling.c_str()), 0);
  const EnvMap viaDangling{{"QUELLMARCH_CONFIG_FILE", dangling}};
  ASSERT_EQ(save(viaDangling, ProfileFile{"local", {}}).text(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(dir.read("made.json"), "{\n  \"active_environment\": \"local\"\n}");
  // A target made new has no old file to copy from, so it gets 0600 like any fresh profile.
  EXPECT_EQ(stat(dir.path() + "/made.json").mode, 0600u);
}

TEST(ConfigProfileFile, SaveFailures) {
  TempDir dir;
  dir.write("plain", "x");
  const EnvMap noHome;
  // An empty environment gives an empty path, which saving reports rather than writing anywhere.
  EXPECT_EQ(save(noHome, ProfileFile{}).text(), "config file path unavailable");
  const EnvMap underFile{{"QUELLMARCH_CONFIG_FILE", dir.path() + "/plain/sub/config.json"}};
  EXPECT_EQ(save(underFile, ProfileFile{}).text(),
            "open " + dir.path() + "/plain/sub/config.json: not a directory");
  std::filesystem::create_directory(dir.path() + "/adir");
  const EnvMap isDirectory{{"QUELLMARCH_CONFIG_FILE", dir.path() + "/adir"}};
  EXPECT_EQ(save(isDirectory, ProfileFile{}).text(),
            "read " + dir.path() + "/adir: not a regular file");
  // Neither failed save touched the file that stood in for a directory.
  EXPECT_EQ(dir.read("plain"), "x");
}

TEST(ConfigProfileFile, SavedRecordReadsBack) {
  TempDir dir;
  // With only HOME set, the record goes to HOME/.config/quellmarch/config.json, whose directories
  // the save creates.
  const EnvMap env{{"HOME", dir.path()}};
  // A URL with "&" and angle brackets and a profile key with a space must survive the write and
  // the read unchanged. The "odd key" profile is empty but must still be present.
  const ProfileFile pf{"local", {{"local", {"http://h/?a=1&b=<2>", "qlmx_abcdefghijklmnop"}}, {"odd key", {}}}};
  ASSERT_EQ(save(env, pf).text(), "");
  const Result<ProfileFile> r = loadProfileFile(getenvFrom(&env));
  ASSERT_TRUE(r.ok()) << r.error.text();
  EXPECT_EQ(r.value.activeEnvironment, "local");
  EXPECT_EQ(r.value.profiles.at("local").url, "http://h/?a=1&b=<2>");
  EXPECT_EQ(r.value.profiles.at("local").deviceId, "qlmx_abcdefghijklmnop");
  EXPECT_EQ(r.value.profiles.count("odd key"), 1u);
}

}  // namespace
}  // namespace quellmarch
