/*
 * Runs `update`, `update --json` and `agent guide --json` through the built client in a fresh
 * temporary home. Each stdout must equal the texts kept in guidance_expected_texts.h, with empty
 * stderr and exit 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_envelopes.h"
#include "support/guidance_expected_texts.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

TEST(GuidanceCommands, PrintExactBytesAndExitZero) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"update"}, kExpectedUpdateText},
      {{"update", "--json"}, successLine("quellmarch update", kExpectedUpdateData)},
      {{"agent", "guide", "--json"}, successLine("quellmarch agent guide", kExpectedAgentGuideData)},
  };
  TempDir home;
  for (const Case& c : cases) {
    // The last word is used to tell the rows apart, so the two update rows show up as "update" and
    // "--json".
    SCOPED_TRACE(c.args.back());
    const ProcessResult r = runClient(c.args, cleanEnvironment(home.path()));
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
}

}  // namespace
}  // namespace quellmarch::test
