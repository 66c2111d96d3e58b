// The agent output file: the only place the raw server answer of a strict
// Agent Query command is ever written.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quellmarch {

/// Writes `data` to the file at `path`, created when missing and truncated
/// when present, and leaves a regular file readable and writable by its owner
/// only (also when it existed with wider permissions); anything else there
/// (a device, a FIFO with a reader) keeps its permission bits. Opening never
/// waits: a FIFO without a reader fails at once. A path whose last component
/// is a symbolic link fails, and nothing is written or created through the
/// link. No directory is created and no temporary file is used: after a
/// failure the file may be empty or partial.
Error writeAgentOutputFile(const std::string& path, std::string_view data);

}  // namespace quellmarch
