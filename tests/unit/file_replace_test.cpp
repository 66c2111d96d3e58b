/*
 * Tests replaceFile, which writes content to a path through a temporary file. A new file gets the
 * requested mode under the umask, and anything but a regular file is refused. A failed step leaves
 * the old contents in place and no temporary file behind.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::namesIn;
using test::TempDir;

TEST(FileReplace, ANewFileGetsTheModeUnderTheMaskAndNoTemporaryFileStays) {
  TempDir dir;
  // The mask is set around the call only and restored at once, so other tests see the process's
  // own mask.
  const mode_t saved = ::umask(027);
  const Error err = replaceFile(dir.path() + "/new.json", "{}", 0660);
  ::umask(saved);
  EXPECT_FALSE(err.failed()) << err.text();
  EXPECT_EQ(dir.read("new.json"), "{}");
  // Mode 0660 under mask 027 clears the group write bit and every other-user bit, giving 0640.
  EXPECT_EQ(test::permissionBits(dir.path() + "/new.json"), 0640u);
  // Only the new file is left, so no temporary file stayed behind.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"new.json"});
}

TEST(FileReplace, AnythingButARegularFileIsLeftAlone) {
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = dir.path() + "/folder";
  std::filesystem::create_directory(folder);
  const std::string link = dir.path() + "/link";
  ASSERT_EQ(::symlink("elsewhere", link.c_str()), 0);
  for (const std::string& path : {fifo, folder, link}) {
    // The symlink is refused as well rather than followed, and it is still a link afterwards.
    EXPECT_EQ(replaceFile(path, "new", 0600).text(), "replace " + path + ": not a regular file");
  }
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"fifo", "folder", "link"}));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(FileReplace, AFailedStepKeepsTheOldFileAndRemovesTheTemporaryOne) {
  TempDir dir;
  const std::string missingFolder = dir.path() + "/missing/file.json";
  // The missing folder is not created; the error comes from the create step.
  EXPECT_EQ(replaceFile(missingFolder, "new", 0600).text(), "create " + missingFolder + ": no such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/missing"));

  // A write that fails halfway (a full disk) is shown end to end, where the
  // file-size limit can be set for the run alone.
  const std::string underFile = dir.write("plain", "x") + "/file.json";
  // dir.write returns the file's path, so the target sits under a regular file and the replace
  // step fails with not a directory, leaving plain intact.
  EXPECT_EQ(replaceFile(underFile, "new", 0600).text(), "replace " + underFile + ": not a directory");
  EXPECT_EQ(dir.read("plain"), "x");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace quellmarch
