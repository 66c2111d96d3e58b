// Reading what a descriptor gives until its writers are gone.
#pragma once

#include <string>

namespace quellmarch::test {

/// Everything `fd` gives until end of file, going on after an interrupted
/// read; a read that fails ends it with what came before.
std::string readToEnd(int fd);

}  // namespace quellmarch::test
