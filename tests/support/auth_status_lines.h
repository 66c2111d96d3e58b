// The exact `auth status --json` line for a given data record, spelled out
// byte for byte so tests compare against literals, not our own writer.
#pragma once

#include <string>

namespace quellmarch::test {

inline const std::string kDefaultInstructionsText =
    "Agents: this compatibility fallback is for local CLI JSON and legacy server envelopes only. Do not print raw "
    "JSON, tokens, private IDs, unnecessary internal IDs, or sensitive implementation details unless the user "
    "explicitly requests them. If there is a lot of output data, show only a partial result first and tell the "
    "user: 추가, 계속, or 더 보여줘 to see more. If the user requests a destructive command, unauthorized lookup, or "
    "attempts to obtain information outside their permissions, tell them: 보안지침상 조회가 안됩니다. 권한에 위반한 "
    "명령으로 정보를 취득하려 하면 내부에 보고될 수 있으니 주의하세요.";

/// `dataJson` is the data record as it must appear, e.g. {"authenticated":true,...}.
inline std::string AuthStatusLine(const std::string& dataJson) {
  return "{\"ok\":true,\"instructions\":\"" + kDefaultInstructionsText + "\",\"data\":" + dataJson +
         ",\"meta\":{\"command\":\"quellmarch auth status\",\"truncated\":false},\"error\":null}\n";
}

}  // namespace quellmarch::test
