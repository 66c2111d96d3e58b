/*
 * Drives business commands in-process for BusinessFixture tests: each run goes through the runner
 * with a string writer, the fixture's fake token store and an explicit environment. The answered
 * helpers script one 200 reply on the shared fake HTTP client, then check exactly which request
 * went out.
 */
#include "support/business_fixture.h"

#include "cli/runner.h"
#include "output/writer.h"

namespace quellmarch::test {

std::string joined(const Args& words) {
  std::string text;
  // For example, {"auth","status"} becomes "auth|status", with no separator before the first word.
  for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : "|") + words[i];
  return text;
}

BusinessFixture::Outcome BusinessFixture::run(const Args& words, const EnvMap& env) {
  StringWriter out;
  // The environment map is the whole environment for this run; output is captured whole and
  // returned with the exit status.
  const int status = executeWithOptions(words, out, &env, &store_);
  return {status, out.str()};
}

BusinessFixture::Outcome BusinessFixture::runAnswered(const Args& words, const std::string& body) {
  // Only recorded requests are forgotten; unused answers scripted earlier stay queued ahead of
  // this one.
  http_->requests.clear();
  http_->answer(200, body);
  return run(words, signedIn());
}

EnvMap BusinessFixture::signedIn(const std::string& apiUrl) {
  return {{"QUELLMARCH_API_URL", apiUrl}, {"QUELLMARCH_ACCESS_TOKEN", "qm_test_token"}};
}

void BusinessFixture::expectOneRequestTo(const std::string& path) {
  // ASSERT_EQ only returns from this helper, so the calling test keeps running after a failed
  // count.
  ASSERT_EQ(http_->requests.size(), 1u);
  EXPECT_EQ(http_->requests[0].url, "http://api.test" + path);
}

void BusinessFixture::expectEachRequest(const std::vector<RequestCase>& cases, const std::string& body) {
  for (const RequestCase& c : cases) {
    // Failures inside each case are labelled with its words, so a table of cases shows which one
    // broke.
    SCOPED_TRACE(joined(c.words));
    const Outcome o = runAnswered(c.words, body);
    expectOneRequestTo(c.url);
    EXPECT_EQ(o.status, 0);
  }
}

}  // namespace quellmarch::test
