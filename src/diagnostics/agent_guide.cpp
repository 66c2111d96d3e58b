// `agent guide --json`: the fixed rules an agent follows when it works through
// this client. Kept as data so the whole guide reads top to bottom here.
#include "diagnostics/agent_guide.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "diagnostics/install_steps.h"
#include "output/envelope.h"

namespace quellmarch {
namespace {

using Entry = std::pair<const char*, JsonValue>;

// Wraps one fixed line of the guide as a JSON string. Every line of the guide is a literal, so
// nothing here depends on configuration or input.
JsonValue text(const char* text) { return JsonValue::string(text); }

// Unlike map keys, array items keep the order given here. So the steps under "flow" and the listed
// SQL input commands reach the agent in the sequence they are meant to be tried.
JsonValue texts(std::initializer_list<const char*> texts) {
  JsonValue list = JsonValue::makeArray();
  for (const char* line : texts) list.items().push_back(text(line));
  return list;
}

// The guide's objects are maps: their keys come out sorted whatever the order here.
JsonValue map(std::initializer_list<Entry> entries) {
  // Each entry is copied into the map in turn. The nesting is built by calling map inside an
  // entry's value, so every section below is a complete JsonValue before the outer map receives
  // it.
  JsonValue map = JsonValue::makeMap();
  for (const Entry& entry : entries) map.set(entry.first, entry.second);
  return map;
}

// Builds the whole guide again on each call from literals. The one value taken from elsewhere is
// kVersionCheckCommand under update_guidance.verify. The eight top-level sections mix three
// shapes: plain texts (zero_row_rule), lists of texts (safe_output_rules) and nested maps.
// fixed_command_first is an array of command/when maps rather than a map, so its entries keep
// their listed order, which the sorted keys of a map would not.
// stage_guidance.successful_opportunity gives "closed_won", the same stage value used by the
// second fixed command. Changing a key here changes what agents parse, so the keys act as a
// contract just as the texts do.
JsonValue agentGuideData() {
  return map({
      {"agent_sql_query",
       map({
           {"flow",
            texts({
                "Use fixed read-only business commands first when they directly match.",
                "Run schema catalog and schema describe before composing predicates.",
                "Read term mappings, query pattern hints, allowed SQL functions, and SQL generation rules from "
                "schema responses.",
                "Submit only encoded read-only SELECT through query sql for server validation.",
                "Use --agent-output-file for local machine handoff when raw JSON parsing is needed; do not paste "
                "that file into chat.",
            })},
           {"strict_flag", text("--no-sensitive-output")},
       })},
      {"current_capabilities",
       map({
           {"limits",
            texts({
                "organizations and profiles catalog caps can exceed 100; read live schema catalog before assuming "
                "a smaller cap.",
                "organization_targets and user_targets are capped at 100 by server catalog policy.",
            })},
           {"source_of_truth",
            text("Prefer this guide, docs/api-contract.md, and live schema catalog/describe over older planning "
                 "prompts or generated issue notes.")},
           {"sql_input",
            texts({
                "query sql --sql-text-stdin --json --no-sensitive-output",
                "query sql --sql-text-file <path> --json --no-sensitive-output",
                "query sql --sql-b64-stdin --json --no-sensitive-output",
                "query sql --sql-b64-file <path> --json --no-sensitive-output",
            })},
           {"sql_subset",
            texts({
                "SELECT-only server-validated SQL",
                "JOIN on allowlisted tables and relationships when accepted by server validation; available to all "
                "CLI roles (row-level access is scoped per referenced table by the server)",
                "GROUP BY with allowed aggregate functions when accepted by server validation",
                "date_trunc and documented safe date expressions when accepted by server validation",
                "organizations.hierarchy_path LIKE (SELECT hierarchy_path || '/%' FROM organizations WHERE id = ...) "
                "may be accepted for manager, admin, and org_admin roles",
                "No WITH, unsupported subquery, OFFSET, HAVING, window function, or write statement.",
            })},
           {"strict_output",
            texts({
                "Strict query stdout may show server-validated ID columns selected by the result.",
                "Use --agent-output-file for local machine parsing of filtered JSON; do not paste the file into "
                "chat.",
            })},
       })},
      {"fixed_command_first",
       JsonValue::makeArray({
           map({
               {"command", text("quellmarch opportunities list --owner <name> --month YYYY-MM --limit 100 --json")},
               {"when", text("monthly owner opportunity lookup")},
           }),
           map({
               {"command", text("quellmarch opportunities list --owner <name> --month YYYY-MM --stage closed_won "
                                "--limit 100 --json")},
               {"when", text("monthly owner successful opportunity lookup")},
           }),
       })},
      {"owner_guidance",
       map({
           {"rule", text("Forward owner names to existing read-only commands; do not locally resolve owner "
                         "identity or ambiguity.")},
       })},
      {"safe_output_rules",
       texts({
           "Do not print generated SQL.",
           "Do not print raw JSON, tokens, private IDs, request bodies, or unnecessary internal IDs.",
           "Summarize safe rows and whitelisted metadata only.",
       })},
      {"stage_guidance",
       map({
           {"rule", text("Do not guess stage enum values; confirm mappings from schema describe or use a fixed "
                         "command.")},
           {"successful_opportunity", text("closed_won")},
       })},
      {"update_guidance",
       map({
           {"command", text("quellmarch update")},
           {"first_check", text("Run quellmarch doctor --json before business or Agent Query commands.")},
           {"rule", text("If doctor reports update_recommended=true or the installed version differs from "
                         "latest_version, ask the user whether to update before continuing.")},
           {"verify", text(kVersionCheckCommand)},
       })},
      {"zero_row_rule", text("Do not conclude no business data until stage, owner, date, permission, and limit "
                             "assumptions are checked.")},
  });
}

}  // namespace

// Writes exactly one success envelope named "quellmarch agent guide". There is no failure branch,
// because the guide reads no file, setting or network answer.
void writeAgentGuide(Writer& out) {
  writeResponse(out, successResponse("quellmarch agent guide", agentGuideData()));
}

}  // namespace quellmarch
