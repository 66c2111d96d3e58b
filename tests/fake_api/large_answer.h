// Generated answers of a chosen size, for benchmarks of big bodies.
#pragma once

#include <cstddef>
#include <string>

namespace quellmarch::test {

/// A leads-list success envelope of at least `minBytes` bytes: varied lead
/// records (texts with Hangul and escapes, integers, fractions, nulls,
/// nested objects) repeated with fresh identifiers.
std::string generateLeadsEnvelope(std::size_t minBytes);

}  // namespace quellmarch::test
