// The file operations behind the profile file, with errors in the form
// "<operation> <path>: <reason>" that the config commands show as they are.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/result.h"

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
/// The most a read takes in: a profile holds two short entries, and a file
/// far beyond that is not one (a path such as /dev/zero never ends).
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

/// Reads the whole file under a shared lock, so never a half-written one
/// (see rewriteFileLocked). A missing file is not created. Reading stops one
/// byte past kMaxFileBytes: a longer file fails with "read <path>: file too
/// large".
FileRead readWholeFile(const std::string& path);

/// Creates `dir` and every missing parent with the given permission bits;
/// directories that exist are left as they are.
Error makeDirectories(const std::string& dir, unsigned mode);

/// Opens the file for writing (creating it with `mode` when missing),
/// truncates it and writes `bytes`: the same file stays in place, with its
/// own permission bits and owner, and a symbolic link is written through.
Error writeFileInPlace(const std::string& path, std::string_view bytes, unsigned mode);

/// What a rewrite makes of the file as read: the new bytes, none to leave the
/// file as it is, or an error that is given back with the file untouched.
using FileRewrite = std::function<Result<std::optional<std::string>>(const FileRead& read)>;

/// Reads the file, hands it to `rewrite` and writes what that gives back in
/// place (directories with `dirMode`, a new file with `fileMode`, as
/// makeDirectories and writeFileInPlace do). An exclusive advisory lock on the
/// file is held from before the read until after the write, so runs that
/// rewrite the file at the same time take turns and none loses the change of
/// another, and readWholeFile never sees a half-written file. The file is read
/// as readWholeFile reads it, so one too large reaches `rewrite` as an error. A missing file
/// is created empty to be locked; `rewrite` sees it as empty or as missing.
/// `rewrite` must not read the file again: that would wait for this lock.
Error rewriteFileLocked(const std::string& path, unsigned dirMode, unsigned fileMode, const FileRewrite& rewrite);

}  // namespace quellmarch
