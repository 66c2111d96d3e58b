// The agent output file: the only place the raw server answer of a strict
// Agent Query command is ever written.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quellmarch {

/// Writes `data` to the file at `path`, created when missing, and leaves a
/// regular file with exactly `data`, readable and writable by its owner only
/// (also when it existed with wider permissions). Only a regular file or FIFO
/// owned by the effective user, or a character device, is written; a device
/// or FIFO keeps its permission bits. Anything else (another user's file or
/// FIFO, a block device) fails and is neither truncated nor changed. Opening
/// never waits: a FIFO without a reader fails at once. A path whose last
/// component is a symbolic link fails, and nothing is written or created
/// through the link. No directory is created and no temporary file is used:
/// after a failed write the file may be empty or partial.
Error writeAgentOutputFile(const std::string& path, std::string_view data);

}  // namespace quellmarch
