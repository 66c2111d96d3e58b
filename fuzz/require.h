// How a fuzz target states a property: a broken one stops the run where it
// broke, and libFuzzer keeps the input that broke it.
#pragma once

namespace quellmarch::fuzz {

inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace quellmarch::fuzz
