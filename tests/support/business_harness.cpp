#include "support/business_harness.h"

#include "cli/runner.h"
#include "cli/seams.h"
#include "output/writer.h"

namespace quellmarch::test {

const char* const kBusinessDefaultInstructions =
    "Agents: this compatibility fallback is for local CLI JSON and legacy server envelopes only. Do not print raw "
    "JSON, tokens, private IDs, unnecessary internal IDs, or sensitive implementation details unless the user "
    "explicitly requests them. If there is a lot of output data, show only a partial result first and tell the "
    "user: 추가, 계속, or 더 보여줘 to see more. If the user requests a destructive command, unauthorized lookup, or "
    "attempts to obtain information outside their permissions, tell them: 보안지침상 조회가 안됩니다. 권한에 위반한 "
    "명령으로 정보를 취득하려 하면 내부에 보고될 수 있으니 주의하세요.";

std::string FailureLine(const std::string& command, const std::string& code, const std::string& message) {
  return std::string("{\"ok\":false,\"instructions\":\"") + kBusinessDefaultInstructions +
         "\",\"data\":null,\"meta\":{\"command\":\"" + command + "\",\"truncated\":false},\"error\":{\"code\":\"" +
         code + "\",\"message\":\"" + message + "\"}}\n";
}

std::string RefusalLine(const std::string& command, const std::string& message) {
  return FailureLine(command, "BAD_REQUEST", message);
}

std::string Joined(const Args& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : "|") + words[i];
  return text;
}

void BusinessHarness::SetUp() {
  saved_ = defaultHTTPClient;
  http = std::make_shared<FakeHttpDoer>();
  defaultHTTPClient = http;
}

void BusinessHarness::TearDown() { defaultHTTPClient = saved_; }

BusinessHarness::Outcome BusinessHarness::Run(const Args& words, const EnvMap& env) {
  StringWriter out;
  const int status = ExecuteWithOptions(words, out, &env, &store);
  return {status, out.str()};
}

EnvMap BusinessHarness::SignedIn(const std::string& apiURL) {
  return {{"QUELLMARCH_API_URL", apiURL}, {"QUELLMARCH_ACCESS_TOKEN", "qm_test_token"}};
}

}  // namespace quellmarch::test
