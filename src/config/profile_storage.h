// The file operations behind the profile file, with errors in the form
// "<operation> <path>: <reason>" that the config commands show as they are.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/result.h"
#include "platform/whole_file.h"

namespace quellmarch {

/// The most a profile holds, on reading and on writing alike: a profile holds
/// two short entries, and a file far beyond that is not one. A writer never
/// writes what a reader would refuse.
inline constexpr std::size_t kMaxProfileBytes = std::size_t{1} << 20;

/// Reads the profile whole without waiting for anything: no lock (a file is
/// only ever replaced whole, so what is read is whole), and nothing but a
/// regular file, up to kMaxProfileBytes. A missing file is not created.
FileRead readProfileBytes(const std::string& path);

/// What a rewrite makes of the file as read: the new bytes, none to leave the
/// file as it is, or an error that is given back with the file untouched.
using FileRewrite = std::function<Result<std::optional<std::string>>(const FileRead& read)>;

/// Reads the file, hands it to `rewrite` and replaces the file whole with
/// what that gives back (folders made with `dirMode`, a new file with
/// `fileMode`). New bytes beyond kMaxProfileBytes are the error "write
/// <path>: larger than 1048576 bytes", with the file untouched. A symbolic
/// link in the file's place stays a link: its target is replaced. Runs that
/// rewrite the file at the same time take turns through the lock file
/// "<target>.lock" (a new one fitted to the target by takeLockFile), held
/// from before the read until after the replacement, so none loses the
/// change of another; the wait is bounded (lockFileWaitLimit). `rewrite` sees
/// the file as missing, or as read by readProfileBytes; a read failure is
/// given back without calling it, and nothing is written.
Error rewriteFileLocked(const std::string& path, unsigned dirMode, unsigned fileMode, const FileRewrite& rewrite);

}  // namespace quellmarch
