// Moving whole byte runs through a descriptor.
#pragma once

#include <string_view>

namespace quellmarch {

/// Writes all of `bytes` to `fd`, going on after an interrupted or partial
/// write: 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes);

}  // namespace quellmarch
