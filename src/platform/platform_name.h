// The names the client gives its own platform when it registers a device:
// the operating system ("darwin", "linux", ...) and the processor family
// ("arm64", "amd64", ...), as lower-case words.
#pragma once

#include <string>

namespace quellmarch {

/// The operating system the client was built for, e.g. "darwin".
std::string platformOs();
/// The operating system and processor family, e.g. "darwin-arm64".
std::string platformName();

}  // namespace quellmarch
