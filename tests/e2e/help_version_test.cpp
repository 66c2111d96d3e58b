/*
 * Runs the built client for `version`, `help` and `auth --help` in a clean temporary home and
 * checks stdout, stderr and exit status. `version` and `--version` both print a bare version line.
 * `version --json` prints an envelope of which only the instructions prefix and the data and meta
 * tail are checked, not the whole line. Both help spellings must reproduce kHelpText exactly, and
 * the additional prefix, suffix and install-line searches narrow a failure to the part of the text
 * that differs. The auth help text is compared whole.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {
namespace {

TEST(HelpAndVersion, VersionLineAndEnvelope) {
  TempDir home;
  const auto env = cleanEnvironment(home.path());
  // Both spellings must give the same bare version line.
  for (const char* word : {"version", "--version"}) {
    const ProcessResult r = runClient({word}, env);
    EXPECT_EQ(r.out, "0.2.17\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
  const ProcessResult r = runClient({"version", "--json"}, env);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  // rfind at 0 tests the envelope's opening, so the rest of the instructions text may change
  // without failing this test.
  EXPECT_EQ(r.out.rfind("{\"ok\":true,\"instructions\":\"Agents: this compatibility fallback", 0), 0u);
  // The envelope ends with data holding only the version, a meta naming the command, a null error
  // and a newline.
  EXPECT_NE(r.out.find("\"data\":{\"version\":\"0.2.17\"},\"meta\":{\"command\":\"quellmarch version\","
                       "\"truncated\":false},\"error\":null}\n"),
            std::string::npos);
}

// The help text, whole: a line added or lost anywhere shows here.
constexpr std::string_view kHelpText =
    "Quellmarch CLI\n"
    "\n"
    "Usage:\n"
    "  quellmarch <command>\n"
    "\n"
    "General:\n"
    "  help\n"
    "  --help\n"
    "  version, --version\n"
    "  version --json\n"
    "  config show --json\n"
    "  doctor\n"
    "  doctor --json\n"
    "  update\n"
    "  update --json\n"
    "  agent guide --json\n"
    "\n"
    "Diagnostics:\n"
    "  Run doctor --json before asking for API URL or authentication details.\n"
    "  Do not ask users to paste tokens or run commands that print tokens.\n"
    "\n"
    "Update:\n"
    "  Warning: Do not pipe to shell. Download, inspect, verify SHA-256 against the official release "
    "page, then execute the local file.\n"
    "  macOS:\n"
    "    1. tmpdir=\"$(mktemp -d)\" && installer=\"$tmpdir/quellmarch-install.sh\"\n"
    "    2. curl -fsSL -o \"$installer\" https://quellmarch.example/install.sh\n"
    "    3. less \"$installer\"\n"
    "    4. shasum -a 256 \"$installer\"   (compare with https://quellmarch.example/releases)\n"
    "    5. bash \"$installer\"\n"
    "  Windows (PowerShell):\n"
    "    1. Invoke-WebRequest -UseBasicParsing -Uri https://quellmarch.example/install.ps1 -OutFile "
    "$env:TEMP\\quellmarch-install.ps1\n"
    "    2. Get-Content $env:TEMP\\quellmarch-install.ps1 | more\n"
    "    3. Get-FileHash -Algorithm SHA256 $env:TEMP\\quellmarch-install.ps1   (compare with "
    "https://quellmarch.example/releases)\n"
    "    4. powershell -ExecutionPolicy Bypass -File $env:TEMP\\quellmarch-install.ps1\n"
    "  Verify: quellmarch version --json\n"
    "\n"
    "Agent Query:\n"
    "  Natural-language data questions: prefer fixed read-only business commands first when the question "
    "directly matches one.\n"
    "  Monthly owner opportunity lookups should use opportunities list first.\n"
    "  Successful opportunity means stage closed_won.\n"
    "  Fast lookup example:\n"
    "    quellmarch opportunities list --owner \"<name>\" --month YYYY-MM --limit 100 --json\n"
    "  Use Agent Query SQL for schema-guided questions that cannot be answered by fixed commands.\n"
    "  Use schema catalog and schema describe, then submit read-only SQL with query sql.\n"
    "  Do not guess opportunity stage enum values.\n"
    "  Read schema describe term mappings, query pattern hints, allowed SQL functions, and SQL "
    "generation rules before composing predicates.\n"
    "  If term mappings are unavailable or ambiguous, do not assert no data from a guessed enum.\n"
    "  Agent Query uses --no-sensitive-output as strict safe-output mode.\n"
    "  schema catalog --json --no-sensitive-output\n"
    "  schema catalog --json --no-sensitive-output --agent-output-file <path>\n"
    "  schema describe [--tables <table1,table2>] --json --no-sensitive-output\n"
    "  schema describe --tables <table1,table2> --json --no-sensitive-output --agent-output-file <path>\n"
    "  query sql --sql-b64-stdin --json --no-sensitive-output\n"
    "  query sql --sql-b64-stdin --json --no-sensitive-output --agent-output-file <path>\n"
    "  query sql --sql-b64-file <path> --json --no-sensitive-output\n"
    "  query sql --sql-b64-file <path> --json --no-sensitive-output --agent-output-file <path>\n"
    "  query sql --sql-text \"<select-sql>\" --json --no-sensitive-output\n"
    "  query sql --sql-text-stdin --json --no-sensitive-output\n"
    "  query sql --sql-text-file <path> --json --no-sensitive-output\n"
    "\n"
    "Natural-language query flow:\n"
    "  1. Check whether a fixed read-only business command already answers the question.\n"
    "     Example: quellmarch opportunities list --owner \"<name>\" --month YYYY-MM --limit 100 --json\n"
    "  2. If no fixed command matches, run schema catalog.\n"
    "     quellmarch schema catalog --json --no-sensitive-output --agent-output-file <path>\n"
    "  3. Pick the needed tables.\n"
    "  4. Run schema describe for those tables.\n"
    "     quellmarch schema describe --tables profiles,opportunities --json --no-sensitive-output "
    "--agent-output-file <path>\n"
    "  5. Read schema describe term mappings, query pattern hints, allowed SQL functions, and SQL "
    "generation rules before composing predicates.\n"
    "     For successful opportunities, use stage closed_won only when that mapping is confirmed.\n"
    "     Do not guess stage enum values or assert no data from a guessed enum.\n"
    "  6. Compose SELECT-only SQL from allowed tables and columns.\n"
    "  7. Submit it with query sql without pasting payloads into chat.\n"
    "     quellmarch query sql --sql-b64-stdin --json --no-sensitive-output\n"
    "     quellmarch query sql --sql-b64-stdin --json --no-sensitive-output --agent-output-file <path>\n"
    "     quellmarch query sql --sql-text-stdin --json --no-sensitive-output\n"
    "  8. Summarize the returned rows for the user.\n"
    "\n"
    "Rules: SELECT only. Include LIMIT. Do not connect to any database directly.\n"
    "Do not use service-role credentials. Do not print tokens or unnecessary internal IDs.\n"
    "\n"
    "Auth:\n"
    "  login\n"
    "  logout\n"
    "  logout --json\n"
    "  auth status --json\n"
    "  auth --help\n"
    "\n"
    "Organization:\n"
    "  me --json\n"
    "  org current --json\n"
    "  org members --json [--limit <n>]\n"
    "  org subtree-members --json [--limit <n>]\n"
    "  members list --json [--limit <n>]\n"
    "  members search <query> --json [--limit <n>]\n"
    "\n"
    "Business Data:\n"
    "  leads list --json [--limit <n>]\n"
    "  leads search --query <query> --json [--limit <n>]\n"
    "  opportunities list [--owner <name>] [--month YYYY-MM] [--date-basis "
    "closing_date|target_closing_date|created_at|updated_at] [--stage <stage>] [--limit <n>] --json\n"
    "  opportunities owner resolve --query <text> [--limit <n>] --json\n"
    "  opportunities search --query <query> --json [--limit <n>]\n"
    "  opportunities summary --json\n"
    "  revenue summary --json\n"
    "  contracts renewals [--days <n>] --json\n"
    "  customers search <query> [--limit <n>] --json\n"
    "  contacts search <query> [--limit <n>] --json\n"
    "  partners list [--limit <n>] --json\n"
    "  partners search <query> [--limit <n>] --json\n"
    "  settings alerts --json\n"
    "  activity today --json\n"
    "  performance mine --json\n"
    "  performance team --json\n"
    "  performance company --json\n"
    "  todos list [--scope mine|team|company] [--due-from YYYY-MM-DD] [--due-to YYYY-MM-DD] "
    "[--opportunity-linked true|false] [--status <status>] [--limit <n>] --json\n"
    "  notifications unread --json\n";

// Checks each help spelling against the whole text. The checks after the first equality point at
// the start, the end, and the macOS and Windows install lines when only part of the output
// differs.
TEST(HelpAndVersion, HelpIsExactWithProductionAddresses) {
  TempDir home;
  for (const char* word : {"help", "--help"}) {
    const ProcessResult r = runClient({word}, cleanEnvironment(home.path()));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kHelpText);
    // Prefix check on the heading and usage block.
    EXPECT_EQ(r.out.rfind("Quellmarch CLI\n\nUsage:\n  quellmarch <command>\n", 0), 0u);
    EXPECT_TRUE(r.out.ends_with("\n  notifications unread --json\n"));
    // The curl download line, with the production install script address.
    EXPECT_NE(r.out.find("    2. curl -fsSL -o \"$installer\" https://quellmarch.example/install.sh\n"),
              std::string::npos);
    // The checksum step must name the production releases page.
    EXPECT_NE(r.out.find("    4. shasum -a 256 \"$installer\"   (compare with https://quellmarch.example/releases)\n"),
              std::string::npos);
    // The PowerShell download writes into $env:TEMP; in C++ source the backslash is doubled.
    EXPECT_NE(r.out.find("    1. Invoke-WebRequest -UseBasicParsing -Uri https://quellmarch.example/install.ps1 "
                         "-OutFile $env:TEMP\\quellmarch-install.ps1\n"),
              std::string::npos);
    // The Windows checksum step, again pointing to the production releases page.
    EXPECT_NE(r.out.find("    3. Get-FileHash -Algorithm SHA256 $env:TEMP\\quellmarch-install.ps1   (compare with "
                         "https://quellmarch.example/releases)\n"),
              std::string::npos);
  }
}

// `auth --help` prints its own short text listing the five auth-related forms, ending in a
// newline.
TEST(HelpAndVersion, AuthHelpIsExact) {
  TempDir home;
  const ProcessResult r = runClient({"auth", "--help"}, cleanEnvironment(home.path()));
  EXPECT_EQ(r.exitCode, 0);
  // Compared whole, so any added or removed line fails here.
  EXPECT_EQ(r.out,
            "Quellmarch CLI Auth\n\nUsage:\n  quellmarch auth <command>\n\nCommands:\n  login\n  logout\n"
            "  logout --json\n  auth status --json\n  auth --help\n");
}

}  // namespace
}  // namespace quellmarch::test
