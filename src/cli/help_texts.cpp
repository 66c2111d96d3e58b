/*
 * Produces the plain-text help screens. Each screen is a list of lines, joined with a newline
 * after every line, and handed to the Writer in a single write call. The general screen lists the
 * command forms, update steps whose download addresses come from the download-address functions
 * each time it is built, and guidance for agents on when to use fixed business commands and when
 * to use Agent Query SQL. The text is kept apart from the rule table, so a command whose accepted
 * words change there must also be edited here.
 */
#include "cli/help_texts.h"

#include <string>
#include <vector>

#include "diagnostics/download_addresses.h"

namespace quellmarch {
namespace {

// Every line, including the last, ends with '\n', so N lines give N newlines, and an empty list
// gives an empty string.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// The list is rebuilt on each call, so the address functions run every time help is printed.
// Adjacent string literals with nothing between them, as in the long Update warning or the
// opportunities list usage, compile into one entry and so print as one line. An entry joined with
// '+' to an address call is assembled at run time.
std::vector<std::string> helpLines() {
  // Sections follow in a fixed order: usage, general commands, diagnostics guidance, update steps
  // for macOS and Windows, Agent Query forms, the query flow, rules, auth, organization and
  // business data. Empty strings print as blank lines between sections. Brackets mark optional
  // parts and angle brackets mark placeholders. These are display text only; nothing here is
  // parsed or matched against arguments, so the order of words shown in a usage line is not
  // checked against what the predicates accept.
  return {
      "Quellmarch CLI",
      "",
      "Usage:",
      "  quellmarch <command>",
      "",
      "General:",
      "  help",
      "  --help",
      "  version, --version",
      "  version --json",
      "  config show --json",
      "  doctor",
      "  doctor --json",
      "  update",
      "  update --json",
      "  agent guide --json",
      "",
      "Diagnostics:",
      "  Run doctor --json before asking for API URL or authentication details.",
      "  Do not ask users to paste tokens or run commands that print tokens.",
      "",
      "Update:",
      "  Warning: Do not pipe to shell. Download, inspect, verify SHA-256 against the official release page, "
      "then execute the local file.",
      "  macOS:",
      "    1. tmpdir=\"$(mktemp -d)\" && installer=\"$tmpdir/quellmarch-install.sh\"",
      "    2. curl -fsSL -o \"$installer\" " + installScriptUrl(),
      "    3. less \"$installer\"",
      "    4. shasum -a 256 \"$installer\"   (compare with " + releasesPageUrl() + ")",
      "    5. bash \"$installer\"",
      "  Windows (PowerShell):",
      "    1. Invoke-WebRequest -UseBasicParsing -Uri " + powerShellScriptUrl() +
          " -OutFile $env:TEMP\\quellmarch-install.ps1",
      "    2. Get-Content $env:TEMP\\quellmarch-install.ps1 | more",
      "    3. Get-FileHash -Algorithm SHA256 $env:TEMP\\quellmarch-install.ps1   (compare with " +
          releasesPageUrl() + ")",
      "    4. powershell -ExecutionPolicy Bypass -File $env:TEMP\\quellmarch-install.ps1",
      "  Verify: quellmarch version --json",
      "",
      "Agent Query:",
      "  Natural-language data questions: prefer fixed read-only business commands first when the question "
      "directly matches one.",
      "  Monthly owner opportunity lookups should use opportunities list first.",
      "  Successful opportunity means stage closed_won.",
      "  Fast lookup example:",
      "    quellmarch opportunities list --owner \"<name>\" --month YYYY-MM --limit 100 --json",
      "  Use Agent Query SQL for schema-guided questions that cannot be answered by fixed commands.",
      "  Use schema catalog and schema describe, then submit read-only SQL with query sql.",
      "  Do not guess opportunity stage enum values.",
      "  Read schema describe term mappings, query pattern hints, allowed SQL functions, and SQL generation "
      "rules before composing predicates.",
      "  If term mappings are unavailable or ambiguous, do not assert no data from a guessed enum.",
      "  Agent Query uses --no-sensitive-output as strict safe-output mode.",
      "  schema catalog --json --no-sensitive-output",
      "  schema catalog --json --no-sensitive-output --agent-output-file <path>",
      "  schema describe [--tables <table1,table2>] --json --no-sensitive-output",
      "  schema describe --tables <table1,table2> --json --no-sensitive-output --agent-output-file <path>",
      "  query sql --sql-b64-stdin --json --no-sensitive-output",
      "  query sql --sql-b64-stdin --json --no-sensitive-output --agent-output-file <path>",
      "  query sql --sql-b64-file <path> --json --no-sensitive-output",
      "  query sql --sql-b64-file <path> --json --no-sensitive-output --agent-output-file <path>",
      "  query sql --sql-text \"<select-sql>\" --json --no-sensitive-output",
      "  query sql --sql-text-stdin --json --no-sensitive-output",
      "  query sql --sql-text-file <path> --json --no-sensitive-output",
      "",
      "Natural-language query flow:",
      "  1. Check whether a fixed read-only business command already answers the question.",
      "     Example: quellmarch opportunities list --owner \"<name>\" --month YYYY-MM --limit 100 --json",
      "  2. If no fixed command matches, run schema catalog.",
      "     quellmarch schema catalog --json --no-sensitive-output --agent-output-file <path>",
      "  3. Pick the needed tables.",
      "  4. Run schema describe for those tables.",
      "     quellmarch schema describe --tables profiles,opportunities --json --no-sensitive-output "
      "--agent-output-file <path>",
      "  5. Read schema describe term mappings, query pattern hints, allowed SQL functions, and SQL generation "
      "rules before composing predicates.",
      "     For successful opportunities, use stage closed_won only when that mapping is confirmed.",
      "     Do not guess stage enum values or assert no data from a guessed enum.",
      "  6. Compose SELECT-only SQL from allowed tables and columns.",
      "  7. Submit it with query sql without pasting payloads into chat.",
      "     quellmarch query sql --sql-b64-stdin --json --no-sensitive-output",
      "     quellmarch query sql --sql-b64-stdin --json --no-sensitive-output --agent-output-file <path>",
      "     quellmarch query sql --sql-text-stdin --json --no-sensitive-output",
      "  8. Summarize the returned rows for the user.",
      "",
      "Rules: SELECT only. Include LIMIT. Do not connect to any database directly.",
      "Do not use service-role credentials. Do not print tokens or unnecessary internal IDs.",
      "",
      "Auth:",
      "  login",
      "  logout",
      "  logout --json",
      "  auth status --json",
      "  auth --help",
      "",
      "Organization:",
      "  me --json",
      "  org current --json",
      "  org members --json [--limit <n>]",
      "  org subtree-members --json [--limit <n>]",
      "  members list --json [--limit <n>]",
      "  members search <query> --json [--limit <n>]",
      "",
      "Business Data:",
      "  leads list --json [--limit <n>]",
      "  leads search --query <query> --json [--limit <n>]",
      "  opportunities list [--owner <name>] [--month YYYY-MM] [--date-basis "
      "closing_date|target_closing_date|created_at|updated_at] [--stage <stage>] [--limit <n>] --json",
      "  opportunities owner resolve --query <text> [--limit <n>] --json",
      "  opportunities search --query <query> --json [--limit <n>]",
      "  opportunities summary --json",
      "  revenue summary --json",
      "  contracts renewals [--days <n>] --json",
      "  customers search <query> [--limit <n>] --json",
      "  contacts search <query> [--limit <n>] --json",
      "  partners list [--limit <n>] --json",
      "  partners search <query> [--limit <n>] --json",
      "  settings alerts --json",
      "  activity today --json",
      "  performance mine --json",
      "  performance team --json",
      "  performance company --json",
      "  todos list [--scope mine|team|company] [--due-from YYYY-MM-DD] [--due-to YYYY-MM-DD] "
      "[--opportunity-linked true|false] [--status <status>] [--limit <n>] --json",
      "  notifications unread --json",
  };
}

}  // namespace

// Builds the full line list and prints it as one block.
void writeHelp(Writer& out) { out.write(joinLines(helpLines())); }

// A shorter screen listing only the auth-related commands; rule 2 prints it for "auth --help".
void writeAuthHelp(Writer& out) {
  // The braced lines convert to a temporary vector of strings for joinLines, and the result is
  // written in one call.
  out.write(joinLines({
      "Quellmarch CLI Auth",
      "",
      "Usage:",
      "  quellmarch auth <command>",
      "",
      "Commands:",
      "  login",
      "  logout",
      "  logout --json",
      "  auth status --json",
      "  auth --help",
  }));
}

}  // namespace quellmarch
