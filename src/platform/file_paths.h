// Paths of files the program keeps: lexical clean-up, the folder of a file,
// making folders, and following the links that stand in a file's place.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/result.h"

namespace quellmarch {

/// The error "<operation> <path>: <reason>", the reason being the system's
/// text for `errnum` with a lower-case first letter.
Error pathError(std::string_view operation, const std::string& path, int errnum);

/// Lexical clean-up of a slash-separated path: repeated separators, "." and
/// ".." resolved, no trailing separator; "." for an empty result.
std::string cleanPath(std::string_view path);

/// The directory part of a path, cleaned ("." when there is none).
std::string directoryOf(std::string_view path);

/// Creates `dir` and every missing parent with the given permission bits;
/// directories that exist are left as they are.
Error makeDirectories(const std::string& dir, unsigned mode);

/// The file a path stands for once the symbolic links in its last component
/// are followed, so that the file can be replaced there and the links stay
/// links. A link's relative target counts from the link's folder; a dangling
/// link gives the path it points at. A path that is no link (or cannot be
/// looked at) is given back as it is. A target longer than the system's
/// longest path is the error "readlink <link>: file name too long".
Result<std::string> followFinalLinks(const std::string& path);

}  // namespace quellmarch
