// What sign-in must send and answer, shared by both test levels and spelled
// out as literals.
#pragma once

#include <string>

#include "support/expected_envelopes.h"

namespace quellmarch::test {

/// The device_name and os members of the device request on this build;
/// null where no names are expected for it.
#if defined(__APPLE__) && defined(__aarch64__)
inline constexpr const char* kPlatformMembers = R"("device_name":"darwin-arm64","os":"darwin")";
#elif defined(__linux__) && defined(__x86_64__)
inline constexpr const char* kPlatformMembers = R"("device_name":"linux-amd64","os":"linux")";
#elif defined(__linux__) && defined(__aarch64__)
inline constexpr const char* kPlatformMembers = R"("device_name":"linux-arm64","os":"linux")";
#else
inline constexpr const char* kPlatformMembers = nullptr;
#endif

/// The line of a failed `login --json`.
inline std::string loginFailureLine(const std::string& code, const std::string& message) {
  return failureLine("quellmarch login", code, message);
}

}  // namespace quellmarch::test
