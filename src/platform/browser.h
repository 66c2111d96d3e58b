// Showing a page in the user's browser through the system's URL opener.
#pragma once

#include <string>

#include "base/error.h"

namespace quellmarch {

/// The system's URL opener: "open" on macOS, "xdg-open" elsewhere.
const char* urlOpenerProgram();

/// Hands `target` to the URL opener through execCommand, without waiting.
/// Only http and https URLs are handed over: the opener also launches local
/// files and custom-scheme handlers, and the URL comes from the server. Any
/// other URL gives an error, as an opener that could not be started does.
Error openBrowser(const std::string& target);

}  // namespace quellmarch
