/*
 * Tests followFinalLinks, which follows a path's final symbolic links to the file a replacement
 * should write. It leaves missing and plain paths as given and reports a link loop as an error.
 * Each case pairs a path with its expected target or error text.
 */
#include "platform/file_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::TempDir;

TEST(FilePaths, FinalLinksAreFollowedToTheFileToReplace) {
  TempDir dir;
  const std::string d = dir.path();
  std::filesystem::create_directories(d + "/dotfiles/sub");
  dir.write("dotfiles/real.json", "{}");
  // A relative target resolves from the link's own folder, so the chain case ends at
  // sub/../real.json, joined as text rather than canonicalized.
  ASSERT_EQ(::symlink("../real.json", (d + "/dotfiles/sub/relative").c_str()), 0);
  ASSERT_EQ(::symlink((d + "/dotfiles/sub/relative").c_str(), (d + "/chain").c_str()), 0);
  // A dangling link still gives its target path, because the file to replace may not exist yet.
  ASSERT_EQ(::symlink("gone.json", (d + "/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop-b", (d + "/loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", (d + "/loop-b").c_str()), 0);
  // The kernel's link for a descriptor of ours gives a size that is not its
  // target's length, here far shorter than the target.
  const std::string longName = d + "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + ".json";
  // TempDir::write takes a path relative to the temp dir, so the directory and its separator are
  // stripped.
  dir.write(longName.substr(d.size() + 1), "{}");
  const int opened = ::open(longName.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(opened, 0);
  const std::string descriptorLink = "/proc/self/fd/" + std::to_string(opened);
  const std::string longTarget = std::filesystem::canonical(longName).string();
  const struct {
    std::string path, target, error;
  } cases[] = {
      {d + "/dotfiles/real.json", d + "/dotfiles/real.json", ""},
      {d + "/chain", d + "/dotfiles/sub/../real.json", ""},
      {d + "/dangling", d + "/gone.json", ""},
      {d + "/missing.json", d + "/missing.json", ""},
      {d + "/loop-a", "", "resolve " + d + "/loop-a: too many levels of symbolic links"},
      {"relative-name", "relative-name", ""},
      {descriptorLink, longTarget, ""},
  };
  for (const auto& c : cases) {
    const Result<std::string> r = followFinalLinks(c.path);
    // The error text is checked on every case and must be empty when resolution succeeds; only
    // then is the value compared.
    EXPECT_EQ(r.error.text(), c.error) << c.path;
    if (c.error.empty()) {
      EXPECT_EQ(r.value, c.target) << c.path;
    }
  }
  ::close(opened);
}

}  // namespace
}  // namespace quellmarch
