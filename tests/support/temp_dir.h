#pragma once

#include <string>
#include <vector>

namespace quellmarch::test {

/// A fresh directory removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// Writes `bytes` to `name` inside the directory and gives the file's path.
  std::string write(const std::string& name, const std::string& bytes) const;
  /// The bytes of `name` inside the directory (empty when missing).
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

/// The permission bits of the file at `path`; a file that cannot be looked
/// at fails the test.
unsigned permissionBits(const std::string& path);

/// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder);

}  // namespace quellmarch::test
