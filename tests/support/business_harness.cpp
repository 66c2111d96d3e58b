/*
 * Drives business commands in-process for BusinessHarness tests: each run goes through the runner
 * with a string writer, the harness's token store and an explicit environment. The outcome
 * returned pairs the exit status with everything written.
 */
#include "support/business_harness.h"

#include "cli/runner.h"
#include "output/writer.h"

namespace quellmarch::test {

std::string Joined(const Args& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : "|") + words[i];
  return text;
}

BusinessHarness::Outcome BusinessHarness::Run(const Args& words, const EnvMap& env) {
  StringWriter out;
  const int status = ExecuteWithOptions(words, out, &env, &store);
  return {status, out.str()};
}

BusinessHarness::Outcome BusinessHarness::RunAnswered(const Args& words, const std::string& body) {
  http->requests.clear();
  // Only past requests are dropped; previously scripted, unused answers still come first.
  http->Answer(200, body);
  return Run(words, SignedIn());
}

EnvMap BusinessHarness::SignedIn(const std::string& apiURL) {
  // The signed-in environment is just an API URL plus a fixed access token, so no token store
  // lookup is needed for auth.
  return {{"QUELLMARCH_API_URL", apiURL}, {"QUELLMARCH_ACCESS_TOKEN", "qm_test_token"}};
}

void BusinessHarness::ExpectOneRequestTo(const std::string& path) {
  ASSERT_EQ(http->requests.size(), 1u);
  EXPECT_EQ(http->requests[0].url, "http://api.test" + path);
}

}  // namespace quellmarch::test
