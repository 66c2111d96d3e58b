// The next actions the doctor gives beside the sign-in and configuration
// guidance of expected_envelopes.h, spelled out as literals so that both
// test levels compare against the same bytes.
#pragma once

namespace quellmarch::test {

inline constexpr const char* kReadyNextAction =
    "Ready. Use schema catalog and schema describe, then submit read-only SQL with query sql.";

inline constexpr const char* kKeychainDeniedNextAction =
    "Run Quellmarch with approved external execution or use a supported local bridge. Do not paste tokens into "
    "chat.";

inline constexpr const char* kUpdateNextAction =
    "Update recommended. Ask the user whether to update before continuing. If the user approves, run quellmarch "
    "update, then verify with quellmarch version --json.";

}  // namespace quellmarch::test
