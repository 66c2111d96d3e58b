/*
 * Tests the profile-file layer directly. configPath picks the file location from a lookup built by
 * getenvFrom, LoadProfileFile reads and decodes that file, and SaveProfileFile encodes a
 * ProfileFile and writes it back. A read treats a missing, empty or null file as an empty record,
 * refuses files over 1 MiB, and prefixes decode errors with "parse profile file: ". A save creates
 * missing directories as 0700 and a new file as 0600. It rewrites an existing file in place,
 * keeping its inode and mode and following a symbolic link to its target.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "config/profile_file.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::TempDir;

// Permission bits, including setuid, setgid and sticky, plus the inode number of one path.
struct FileInfo {
  unsigned mode;
  ino_t inode;
};

// Masking with 07777 drops the file-type bits, so modes compare as plain octal. A failed stat
// records a test failure and returns zeros from the zero-initialised struct.
FileInfo Stat(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return {static_cast<unsigned>(info.st_mode & 07777), info.st_ino};
}

/// Sets the file-creation mask for one test and restores it.
class UmaskGuard {
 public:
  // umask returns the previous mask, which the destructor puts back even when an ASSERT ends the
  // test early.
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

// QUELLMARCH_CONFIG_FILE is used exactly as given, even with ~, // and .., and an empty value
// counts as unset. Next comes XDG_CONFIG_HOME, cleaned and joined with quellmarch/config.json:
// "/x//y/./z/../" gives /x/y, "rel/../../up" keeps a leading .., and "/../.." stops at /. Last is
// HOME plus .config/quellmarch/config.json, where "." yields a relative path. With no source at
// all the path is empty.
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

// No path source, a missing directory, an empty file and a file holding null each read
// successfully as an empty record.
TEST(ConfigProfileFile, MissingEmptyAndAbsentFilesReadAsEmpty) {
  TempDir dir;
  const EnvMap noPath;
  const EnvMap missing{{"QUELLMARCH_CONFIG_FILE", dir.path() + "/nope/config.json"}};
  const EnvMap empty{{"QUELLMARCH_CONFIG_FILE", dir.Write("empty.json", "")}};
  const EnvMap null{{"QUELLMARCH_CONFIG_FILE", dir.Write("null.json", "null")}};
  for (const EnvMap* env : {&noPath, &missing, &empty, &null}) {
    const Result<ProfileFile> r = LoadProfileFile(getenvFrom(env));
    EXPECT_TRUE(r.ok()) << r.error.Text();
    EXPECT_EQ(r.value.ActiveEnvironment, "");
    EXPECT_TRUE(r.value.Profiles.empty());
  }
}

TEST(ConfigProfileFile, ReadFailuresAndBadText) {
  TempDir dir;
  dir.Write("plain", "x");
  std::filesystem::create_directory(dir.path() + "/adir");
  const struct {
    std::string path, message;
  } cases[] = {
      {dir.path() + "/plain/config.json", "open " + dir.path() + "/plain/config.json: not a directory"},
      {dir.path() + "/adir", "read " + dir.path() + "/adir: is a directory"},
  };
  for (const auto& c : cases) {
    const EnvMap env{{"QUELLMARCH_CONFIG_FILE", c.path}};
    EXPECT_EQ(LoadProfileFile(getenvFrom(&env)).error.Text(), c.message);
  }
  for (const char* text : {" ", "\n", "{\"active_environment\":\"local\"", "[]", "{} x", "{\"profiles\":5}"}) {
    const EnvMap env{{"QUELLMARCH_CONFIG_FILE", dir.Write("bad.json", text)}};
    const Result<ProfileFile> r = LoadProfileFile(getenvFrom(&env));
    // rfind with position 0 returns 0 only when the error text starts with the prefix.
    EXPECT_EQ(r.error.Text().rfind("parse profile file: ", 0), 0u) << text << " gave " << r.error.Text();
  }
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE",
                    dir.Write("typed.json", "{\"Active_Environment\":\"local\",\"profiles\":[]}")}};
  const Result<ProfileFile> r = LoadProfileFile(getenvFrom(&env));
  EXPECT_EQ(r.error.Text(), "parse profile file: json: cannot unmarshal array into field profiles of type object");
  EXPECT_EQ(r.value.ActiveEnvironment, "local");
}

TEST(ConfigProfileFile, ReadsAtMostOneMebibyte) {
  TempDir dir;
  // A sound profile padded with blanks up to the limit still reads; one more
  // byte is a read failure. (A file that never ends is read by the end-to-end
  // tests, under a memory cap.)
  const std::string profile = "{\"active_environment\":\"local\"}";
  // The 30-byte profile plus 1,048,546 blanks makes exactly 1,048,576 bytes, the largest size that
  // still reads.
  const std::string full = dir.Write("full.json", profile + std::string((1u << 20) - profile.size(), ' '));
  const EnvMap fullEnv{{"QUELLMARCH_CONFIG_FILE", full}};
  const Result<ProfileFile> read = LoadProfileFile(getenvFrom(&fullEnv));
  EXPECT_TRUE(read.ok()) << read.error.Text();
  EXPECT_EQ(read.value.ActiveEnvironment, "local");

  // At 1,048,577 bytes the read fails, and the value stays empty rather than partly decoded.
  const std::string over = dir.Write("over.json", profile + std::string((1u << 20) - profile.size() + 1, ' '));
  const EnvMap overEnv{{"QUELLMARCH_CONFIG_FILE", over}};
  const Result<ProfileFile> r = LoadProfileFile(getenvFrom(&overEnv));
  EXPECT_EQ(r.error.Text(), "read " + over + ": file too large");
  EXPECT_EQ(r.value.ActiveEnvironment, "");
  EXPECT_TRUE(r.value.Profiles.empty());
}

// An empty record saves as "{}". Each directory made on the way gets 0700 and the file 0600,
// despite umask 022.
TEST(ConfigProfileFile, SaveCreatesPrivateDirectoriesAndFile) {
  UmaskGuard mask(022);
  TempDir dir;
  const std::string path = dir.path() + "/a/b/config.json";
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
  ASSERT_EQ(SaveProfileFile(getenvFrom(&env), ProfileFile{}).Text(), "");
  EXPECT_EQ(dir.Read("a/b/config.json"), "{}");
  EXPECT_EQ(Stat(dir.path() + "/a").mode, 0700u);
  EXPECT_EQ(Stat(dir.path() + "/a/b").mode, 0700u);
  EXPECT_EQ(Stat(path).mode, 0600u);
}

// The 200-character padding makes the old file longer than the new text. The exact read-back
// therefore also shows that the old tail is truncated away. The same inode and the kept 0644 mode
// show an overwrite rather than a replacement.
TEST(ConfigProfileFile, SaveRewritesTheSameFileInPlace) {
  UmaskGuard mask(022);
  TempDir dir;
  const std::string path = dir.Write("config.json", "{\"active_environment\":\"local\", \"extra\": 1, \"padding\": \"" +
                                                        std::string(200, 'x') + "\"}");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  std::filesystem::create_directory(dir.path() + "/kept");
  ASSERT_EQ(::chmod((dir.path() + "/kept").c_str(), 0755), 0);
  const FileInfo before = Stat(path);
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
  ASSERT_EQ(SaveProfileFile(getenvFrom(&env), ProfileFile{"online", {}}).Text(), "");
  EXPECT_EQ(dir.Read("config.json"), "{\n  \"active_environment\": \"online\"\n}");
  EXPECT_EQ(Stat(path).mode, 0644u);
  EXPECT_EQ(Stat(path).inode, before.inode);

  // A symbolic link stays a link; its target gets the bytes.
  const std::string link = dir.path() + "/kept/link.json";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  const EnvMap viaLink{{"QUELLMARCH_CONFIG_FILE", link}};
  ASSERT_EQ(SaveProfileFile(getenvFrom(&viaLink), ProfileFile{}).Text(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(dir.Read("config.json"), "{}");
  EXPECT_EQ(Stat(dir.path() + "/kept").mode, 0755u);
}

// With no path source the save reports "config file path unavailable". A regular file in the
// directory chain fails at mkdir on that file, and a directory at the file path fails at open. The
// plain file keeps its byte in every case.
TEST(ConfigProfileFile, SaveFailures) {
  TempDir dir;
  dir.Write("plain", "x");
  const EnvMap noHome;
  EXPECT_EQ(SaveProfileFile(getenvFrom(&noHome), ProfileFile{}).Text(), "config file path unavailable");
  const EnvMap underFile{{"QUELLMARCH_CONFIG_FILE", dir.path() + "/plain/sub/config.json"}};
  EXPECT_EQ(SaveProfileFile(getenvFrom(&underFile), ProfileFile{}).Text(),
            "mkdir " + dir.path() + "/plain: not a directory");
  std::filesystem::create_directory(dir.path() + "/adir");
  const EnvMap isDirectory{{"QUELLMARCH_CONFIG_FILE", dir.path() + "/adir"}};
  EXPECT_EQ(SaveProfileFile(getenvFrom(&isDirectory), ProfileFile{}).Text(),
            "open " + dir.path() + "/adir: is a directory");
  EXPECT_EQ(dir.Read("plain"), "x");
}

// This round trip goes through the HOME-derived path. The URL's &, < and > come back as typed
// despite being escaped on disk, and a profile with no fields under a key containing a blank still
// reads back.
TEST(ConfigProfileFile, SavedRecordReadsBack) {
  TempDir dir;
  const EnvMap env{{"HOME", dir.path()}};
  const ProfileFile pf{"local", {{"local", {"http://h/?a=1&b=<2>", "qlmx_abcdefghijklmnop"}}, {"odd key", {}}}};
  ASSERT_EQ(SaveProfileFile(getenvFrom(&env), pf).Text(), "");
  const Result<ProfileFile> r = LoadProfileFile(getenvFrom(&env));
  ASSERT_TRUE(r.ok()) << r.error.Text();
  EXPECT_EQ(r.value.ActiveEnvironment, "local");
  EXPECT_EQ(r.value.Profiles.at("local").URL, "http://h/?a=1&b=<2>");
  EXPECT_EQ(r.value.Profiles.at("local").DeviceID, "qlmx_abcdefghijklmnop");
  EXPECT_EQ(r.value.Profiles.count("odd key"), 1u);
}

}  // namespace
}  // namespace quellmarch
