#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/runner.h"
#include "support/expected_envelopes.h"
#include "support/fakes.h"
#include "support/guidance_expected_texts.h"

namespace quellmarch::test {
namespace {

// The three answers are fixed texts: each is one write of exact bytes, exit
// 0, and touches neither the network nor the token store.
TEST(Guidance, FixedAnswersAreExactAndLocal) {
  struct Case {
    Args args;
    std::string expected;
  };
  const Case cases[] = {
      {{"update"}, kExpectedUpdateText},
      {{"update", "--json"}, successLine("quellmarch update", kExpectedUpdateData)},
      {{"agent", "guide", "--json"}, successLine("quellmarch agent guide", kExpectedAgentGuideData)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + std::to_string(c.args.size()));
    auto http = std::make_shared<FakeHttpDoer>();
    ScopedHttpClient swap(http);
    FakeTokenStore store;
    const EnvMap env;
    StringWriter out;
    EXPECT_EQ(executeWithOptions(c.args, out, &env, &store), 0);
    EXPECT_EQ(out.str(), c.expected);
    EXPECT_EQ(out.writes(), 1);
    EXPECT_TRUE(http->requests.empty());
    EXPECT_EQ(store.loadCalls, 0);
  }
}

// Word lists next to the fixed answers are not those commands.
TEST(Guidance, NeighbouringWordListsAreUnknown) {
  for (const Args& args : {Args{"update", "now"}, Args{"update", "--json", "x"}, Args{"agent", "guide"}}) {
    FakeTokenStore store;
    const EnvMap env;
    StringWriter out;
    EXPECT_EQ(executeWithOptions(args, out, &env, &store), 1);
    EXPECT_NE(out.str().find(R"("error":{"code":"NOT_FOUND","message":"Unknown command."})"), std::string::npos)
        << out.str();
  }
}

}  // namespace
}  // namespace quellmarch::test
