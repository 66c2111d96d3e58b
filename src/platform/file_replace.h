// Replacing a file whole: the new bytes go to a temporary file in the same
// folder, reach the disk, and are renamed over the old file, so that a
// reader, a crash, a signal or a full disk sees the old file or the new one
// and never a mix.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quellmarch {

/// Replaces the regular file at `path` (or makes it, with `newFileMode`
/// under the file-creation mask, when missing) with `bytes`. An existing file
/// keeps its permission bits and, as far as this process may set them
/// (takeOwnerAndGroup), its owner and group.
/// `path` itself is replaced: follow links first (followFinalLinks) to
/// replace their target. A path naming anything but a regular file fails with
/// "replace <path>: not a regular file" and nothing is written. Any failure
/// leaves the old file as it was and removes the temporary file; errors read
/// "<step> <path>: <reason>".
Error replaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode);

/// Makes a write beyond the file-size limit fail with EFBIG, like any other
/// write failure, instead of ending the process by SIGXFSZ halfway through.
/// Called once at start-up.
void ignoreFileSizeSignal();

}  // namespace quellmarch
