// Reading a whole file that the user names, by one of two rules: a file the
// program keeps (the profile) must be a regular file and is bounded, and
// opening it never waits; a file the user hands over to be read (SQL text)
// may be a pipe and is read to its end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/error.h"

namespace quellmarch {

struct WholeFileRules {
  /// Opened without waiting and refused unless it is a regular file: a FIFO
  /// or a device in its place must not stall a run or feed it endlessly.
  bool regularFileOnly = false;
  /// The most bytes taken in; none for no bound.
  std::optional<std::size_t> maxBytes;
};

struct FileRead {
  std::string bytes;
  bool missing = false;  ///< the file (or a directory on its path) does not exist
  Error error;           ///< any other failure: "open <path>: …" or "read <path>: …"
};

/// Reads the file at `path` (used as given) whole. Beyond the rules' bound
/// it fails with "read <path>: file too large"; a file that is not regular
/// when the rules ask for one fails with "read <path>: not a regular file".
/// On failure `bytes` is empty. Running out of memory throws std::bad_alloc.
FileRead readWholeFile(const std::string& path, const WholeFileRules& rules);

}  // namespace quellmarch
