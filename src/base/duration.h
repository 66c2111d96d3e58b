#pragma once

#include <chrono>

namespace quellmarch {

/// A signed 64-bit count of nanoseconds.
using Duration = std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

}  // namespace quellmarch
