// The exact envelope lines the configuration commands answer with, spelled
// out as literals so tests compare against bytes, not against our writer.
#pragma once

#include <string>

namespace quellmarch::test {

inline const std::string kConfigInstructions =
    "Agents: this compatibility fallback is for local CLI JSON and legacy server envelopes only. Do not print raw "
    "JSON, tokens, private IDs, unnecessary internal IDs, or sensitive implementation details unless the user "
    "explicitly requests them. If there is a lot of output data, show only a partial result first and tell the "
    "user: 추가, 계속, or 더 보여줘 to see more. If the user requests a destructive command, unauthorized lookup, or "
    "attempts to obtain information outside their permissions, tell them: 보안지침상 조회가 안됩니다. 권한에 위반한 "
    "명령으로 정보를 취득하려 하면 내부에 보고될 수 있으니 주의하세요.";

/// A success line: `data` is the literal JSON of the data member.
inline std::string ConfigSuccessLine(const std::string& command, const std::string& data) {
  return "{\"ok\":true,\"instructions\":\"" + kConfigInstructions + "\",\"data\":" + data +
         ",\"meta\":{\"command\":\"" + command + "\",\"truncated\":false},\"error\":null}\n";
}

/// A failure line; `message` is given already in its JSON-escaped form.
inline std::string ConfigFailureLine(const std::string& command, const std::string& code, const std::string& message) {
  return "{\"ok\":false,\"instructions\":\"" + kConfigInstructions + "\",\"data\":null,\"meta\":{\"command\":\"" +
         command + "\",\"truncated\":false},\"error\":{\"code\":\"" + code + "\",\"message\":\"" + message + "\"}}\n";
}

/// The data of `config show --json`.
inline std::string ConfigShowData(const std::string& url, const std::string& source, const std::string& env) {
  return "{\"api_url\":\"" + url + "\",\"api_url_source\":\"" + source + "\",\"environment\":\"" + env +
         "\",\"token_namespace\":\"" + env + "\"}";
}

}  // namespace quellmarch::test
