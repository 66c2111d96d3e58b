// What ends the process when nothing else can: std::terminate.
#pragma once

namespace quellmarch {

/// A terminate handler that ends the process at once with status 1. Running
/// out of memory where no catch can help (in a static initialiser, where even
/// the exception object cannot be allocated) is then a failed run like any
/// other, not an abort.
[[noreturn]] void exitOnTerminate() noexcept;

}  // namespace quellmarch
