// The exact envelope lines the program answers with, and the fixed texts
// they carry, spelled out as literals so tests compare against bytes and
// never against our own writer. Every helper only puts literals together.
#pragma once

#include <string>

namespace quellmarch::test {

/// The instructions of every envelope that does not bring its own.
inline const std::string kDefaultInstructions =
    "Agents: this compatibility fallback is for local CLI JSON and legacy server envelopes only. Do not print raw "
    "JSON, tokens, private IDs, unnecessary internal IDs, or sensitive implementation details unless the user "
    "explicitly requests them. If there is a lot of output data, show only a partial result first and tell the "
    "user: 추가, 계속, or 더 보여줘 to see more. If the user requests a destructive command, unauthorized lookup, or "
    "attempts to obtain information outside their permissions, tell them: 보안지침상 조회가 안됩니다. 권한에 위반한 "
    "명령으로 정보를 취득하려 하면 내부에 보고될 수 있으니 주의하세요.";

/// The next action of a failure that asks the user to sign in.
inline const std::string kSignInGuidance =
    "Run quellmarch doctor --json and quellmarch auth status --json. If token_namespace is not intended, use "
    "QUELLMARCH_ENV=online or quellmarch config use online. If not authenticated, run quellmarch login and ask the "
    "user to approve in the browser. Do not ask the user to paste tokens. Do not run Keychain or Credential Manager "
    "commands that print tokens.";

/// The next action of a failure that comes from a missing or unusable API URL.
inline const std::string kConfigGuidance =
    "Run quellmarch doctor --json and quellmarch config show --json. Do not ask for an API URL until doctor/config "
    "show confirms api_url is empty. For production use QUELLMARCH_ENV=online or quellmarch config use online. Do not "
    "ask the user for tokens, API keys, or secrets.";

/// A whole line with the default instructions; `dataJson` and `errorJson`
/// are written out as given ("null" for none).
inline std::string envelopeLine(bool ok, const std::string& dataJson, const std::string& command,
                                const std::string& errorJson) {
  return std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"instructions\":\"" + kDefaultInstructions +
         "\",\"data\":" + dataJson + ",\"meta\":{\"command\":\"" + command + "\",\"truncated\":false},\"error\":" +
         errorJson + "}\n";
}

/// A whole line with the default instructions: `ok`, then `rest` as given
/// (the data, meta and error members and the closing brace).
inline std::string answerLine(bool ok, const std::string& rest) {
  return std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"instructions\":\"" + kDefaultInstructions + "\"," +
         rest + "\n";
}

/// The line of a success; `dataJson` is the data member as it must appear.
inline std::string successLine(const std::string& command, const std::string& dataJson) {
  return envelopeLine(true, dataJson, command, "null");
}

/// The line of a failure; `message` and `nextAction` are given already in
/// their JSON-escaped form, and an empty next action is left out.
inline std::string failureLine(const std::string& command, const std::string& code, const std::string& message,
                               const std::string& nextAction = "") {
  std::string error = "{\"code\":\"" + code + "\",\"message\":\"" + message + "\"";
  if (!nextAction.empty()) error += ",\"next_action\":\"" + nextAction + "\"";
  return envelopeLine(false, "null", command, error + "}");
}

/// The line of a local BAD_REQUEST refusal.
inline std::string badRequestLine(const std::string& command, const std::string& message) {
  return failureLine(command, "BAD_REQUEST", message);
}

}  // namespace quellmarch::test
