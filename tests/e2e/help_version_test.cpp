#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

TEST(HelpAndVersion, VersionLineAndEnvelope) {
  TempDir home;
  const auto env = cleanEnvironment(home.path());
  for (const char* word : {"version", "--version"}) {
    const ProcessResult r = runClient({word}, env);
    EXPECT_EQ(r.out, "0.2.17\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
  const ProcessResult r = runClient({"version", "--json"}, env);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("{\"ok\":true,\"instructions\":\"Agents: this compatibility fallback", 0), 0u);
  EXPECT_NE(r.out.find("\"data\":{\"version\":\"0.2.17\"},\"meta\":{\"command\":\"quellmarch version\","
                       "\"truncated\":false},\"error\":null}\n"),
            std::string::npos);
}

TEST(HelpAndVersion, HelpIsExactly116LinesWithProductionAddresses) {
  TempDir home;
  for (const char* word : {"help", "--help"}) {
    const ProcessResult r = runClient({word}, cleanEnvironment(home.path()));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 116);
    EXPECT_EQ(r.out.rfind("Quellmarch CLI\n\nUsage:\n  quellmarch <command>\n", 0), 0u);
    EXPECT_TRUE(r.out.ends_with("\n  notifications unread --json\n"));
    EXPECT_NE(r.out.find("    2. curl -fsSL -o \"$installer\" https://quellmarch.example/install.sh\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("    4. shasum -a 256 \"$installer\"   (compare with https://quellmarch.example/releases)\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("    1. Invoke-WebRequest -UseBasicParsing -Uri https://quellmarch.example/install.ps1 "
                         "-OutFile $env:TEMP\\quellmarch-install.ps1\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("    3. Get-FileHash -Algorithm SHA256 $env:TEMP\\quellmarch-install.ps1   (compare with "
                         "https://quellmarch.example/releases)\n"),
              std::string::npos);
  }
}

TEST(HelpAndVersion, AuthHelpIsExact) {
  TempDir home;
  const ProcessResult r = runClient({"auth", "--help"}, cleanEnvironment(home.path()));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "Quellmarch CLI Auth\n\nUsage:\n  quellmarch auth <command>\n\nCommands:\n  login\n  logout\n"
            "  logout --json\n  auth status --json\n  auth --help\n");
}

}  // namespace
}  // namespace quellmarch::test
