// The file operations behind the profile file, with errors in the form
// "<operation> <path>: <reason>" that the config commands show as they are.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quellmarch {

/// Lexical clean-up of a slash-separated path: repeated separators, "." and
/// ".." resolved, no trailing separator; "." for an empty result.
std::string cleanPath(std::string_view path);

/// The directory part of a path, cleaned ("." when there is none).
std::string directoryOf(std::string_view path);

struct FileRead {
  std::string bytes;
  bool missing = false;  ///< the file (or a directory on its path) does not exist
  Error error;           ///< any other failure
};
/// Reads the whole file, but never more than `limit` bytes and one more: a
/// longer file fails with "read <path>: file too large".
FileRead readWholeFile(const std::string& path, std::size_t limit);

/// Creates `dir` and every missing parent with the given permission bits;
/// directories that exist are left as they are.
Error makeDirectories(const std::string& dir, unsigned mode);

/// Opens the file for writing (creating it with `mode` when missing),
/// truncates it and writes `bytes`: the same file stays in place, with its
/// own permission bits and owner, and a symbolic link is written through.
Error writeFileInPlace(const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace quellmarch
