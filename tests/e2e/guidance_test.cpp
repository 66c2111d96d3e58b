#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/guidance_expected_texts.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

std::string Envelope(const std::string& data, const std::string& command) {
  return std::string(R"({"ok":true,"instructions":")") + kExpectedDefaultInstructions + R"(","data":)" + data +
         R"(,"meta":{"command":")" + command + R"(","truncated":false},"error":null})" + "\n";
}

TEST(GuidanceCommands, PrintExactBytesAndExitZero) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"update"}, kExpectedUpdateText},
      {{"update", "--json"}, Envelope(kExpectedUpdateData, "quellmarch update")},
      {{"agent", "guide", "--json"}, Envelope(kExpectedAgentGuideData, "quellmarch agent guide")},
  };
  TempDir home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProcessResult r = RunClient(c.args, CleanEnvironment(home.path()));
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
}

}  // namespace
}  // namespace quellmarch::test
