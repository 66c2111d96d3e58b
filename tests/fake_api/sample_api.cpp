/*
 * Answers requests to the fake CLI API from built-in sample data, building every body as JSON
 * text. `answer` routes by path: a few plain pages, sign-in under /api/cli/auth/, data reads under
 * /api/cli/, and 404 for the rest. `signIn` runs a device-authorization flow whose state (device
 * poll counts, revoked tokens, counters) is guarded by `mutex_` and shared with `tokenAccepted`,
 * `nextRequestId` and the large-leads cache. `data` checks the bearer token first, then serves SQL
 * queries, fixed reads, generated leads, filtered sample lists and computed summaries. Each answer
 * is wrapped by `successEnvelope` or `failureEnvelope` together with a meta command.
 */
#include "fake_api/sample_api.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_api/large_answer.h"
#include "json/json_writer.h"

namespace quellmarch::test {
namespace {

// One record of a sample list: its JSON, the text a "query" searches and
// the values the list's filter keys compare with.
struct SampleRecord {
  // `json` is a complete JSON object pasted into list bodies as is; `searchText` is what the
  // "query" parameter is matched against, ignoring ASCII case.
  std::string_view json;
  std::string_view searchText;
  // Pairs compared with request parameters named in the list's filterKeys; a record that lacks a
  // requested key is filtered out.
  std::vector<std::pair<std::string_view, std::string_view>> fields;
};

// A list endpoint: answers {"<member>":[records],"count":n,"limit":l}.
struct SampleList {
  // Compared exactly with the request path; `member` names the array in the answer's data.
  std::string_view path;
  std::string_view member;
  std::string_view listCommand;
  std::string_view searchCommand;  // meta command when a query is given
  // Used when "limit" is absent or invalid; `maxLimit` caps any larger limit.
  int defaultLimit;
  int maxLimit;
  // Query parameter names that, when present, must equal the record's field of the same name,
  // ignoring ASCII case.
  std::vector<std::string_view> filterKeys;
  // Points at one of the static record vectors; several lists share kMembers.
  const std::vector<SampleRecord>* records;
};

// Each member's first field must be the "org" pair, because the /org/members read takes it by
// position with `fields.at(0)`.
const std::vector<SampleRecord> kMembers = {
    {R"({"id":"usr_1001","name":"김민지","email":"minji.kim@example.com","role":"manager","org_id":"org_10"})",
     "김민지 Kim Minji minji.kim@example.com", {{"org", "org_10"}}},
    {R"({"id":"usr_1002","name":"이서준","email":"seojun.lee@example.com","role":"member","org_id":"org_10"})",
     "이서준 Lee Seojun seojun.lee@example.com", {{"org", "org_10"}}},
    {R"({"id":"usr_1003","name":"Kim Lee","email":"kim.lee@example.com","role":"member","org_id":"org_10"})",
     "Kim Lee kim.lee@example.com", {{"org", "org_10"}}},
    {R"({"id":"usr_1004","name":"박하늘","email":"haneul.park@example.com","role":"member","org_id":"org_11"})",
     "박하늘 Park Haneul haneul.park@example.com", {{"org", "org_11"}}},
    {R"({"id":"usr_1005","name":"Anna Berg","email":"anna.berg@example.com","role":"member","org_id":"org_12"})",
     "Anna Berg anna.berg@example.com", {{"org", "org_12"}}},
};

// Served only when no generated leads size applies.
const std::vector<SampleRecord> kLeads = {
    {R"({"id":"lead_201","company":"한빛 물산","contact":"정우성","stage":"new","score":0.82,"created_at":"2026-03-02"})",
     "한빛 물산 정우성", {}},
    {R"({"id":"lead_202","company":"Acme Corp","contact":"Jane Roe","stage":"contacted","score":0.5,"created_at":"2026-03-04"})",
     "Acme Corp Jane Roe", {}},
    {R"({"id":"lead_203","company":"Acme  Corp Asia","contact":"Lin Wei","stage":"qualified","score":0.91,"created_at":"2026-03-05"})",
     "Acme  Corp Asia Lin Wei", {}},
    {R"({"id":"lead_204","company":"Nordlicht GmbH","contact":"Jonas Weber","stage":"lost","score":0.12,"created_at":"2026-02-27"})",
     "Nordlicht GmbH Jonas Weber", {}},
};

// Each "month" field is the year-month prefix of the record's closing_date, so a month filter
// matches the JSON's date.
const std::vector<SampleRecord> kOpportunities = {
    {R"({"id":"opp_301","name":"Acme 2026 renewal","owner":"Kim","stage":"won","amount":12500000,"currency":"KRW","closing_date":"2026-05-20"})",
     "Acme 2026 renewal", {{"owner", "Kim"}, {"stage", "won"}, {"month", "2026-05"}}},
    {R"({"id":"opp_302","name":"한빛 물산 신규 계약","owner":"김민지","stage":"proposal","amount":48000000,"currency":"KRW","closing_date":"2026-06-10"})",
     "한빛 물산 신규 계약", {{"owner", "김민지"}, {"stage", "proposal"}, {"month", "2026-06"}}},
    {R"({"id":"opp_303","name":"Nordlicht pilot","owner":"Kim Lee","stage":"negotiation","amount":9000000.5,"currency":"KRW","closing_date":"2026-05-31"})",
     "Nordlicht pilot", {{"owner", "Kim Lee"}, {"stage", "negotiation"}, {"month", "2026-05"}}},
};

const std::vector<SampleRecord> kCustomers = {
    {R"({"id":"cus_401","name":"Acme Corp","industry":"manufacturing","owner":"Kim"})", "Acme Corp manufacturing", {}},
    {R"({"id":"cus_402","name":"한빛 물산","industry":"trading","owner":"김민지"})", "한빛 물산 trading", {}},
};

const std::vector<SampleRecord> kContacts = {
    {R"({"id":"con_501","name":"Jane Roe","company":"Acme Corp","title":"CTO","email":"jane.roe@acme.example"})",
     "Jane Roe Acme Corp", {}},
    {R"({"id":"con_502","name":"정우성","company":"한빛 물산","title":"팀장","email":"ws.jung@hanbit.example"})",
     "정우성 한빛 물산", {}},
};

const std::vector<SampleRecord> kPartners = {
    {R"({"id":"par_601","name":"Seoul Systems","tier":"gold"})", "Seoul Systems gold", {}},
    {R"({"id":"par_602","name":"Busan Integrators","tier":"silver"})", "Busan Integrators silver", {}},
};

const std::vector<SampleRecord> kNotifications = {
    {R"({"id":"ntf_701","kind":"mention","text":"이서준 mentioned you on Acme 2026 renewal","created_at":"2026-03-06T08:15:00Z"})",
     "mention", {}},
    {R"({"id":"ntf_702","kind":"due","text":"Quote for 한빛 물산 is due today","created_at":"2026-03-06T09:00:00Z"})",
     "due", {}},
};

// The filter fields mirror the JSON, with "opportunity_linked" being "false" exactly where
// opportunity_id is null.
const std::vector<SampleRecord> kTodos = {
    {R"({"id":"todo_801","title":"Send quote to 한빛 물산","status":"open","due":"2026-03-07","opportunity_id":"opp_302"})",
     "Send quote", {{"status", "open"}, {"scope", "mine"}, {"opportunity_linked", "true"}}},
    {R"({"id":"todo_802","title":"Team pipeline review","status":"open","due":"2026-03-09","opportunity_id":null})",
     "Team pipeline review", {{"status", "open"}, {"scope", "team"}, {"opportunity_linked", "false"}}},
    {R"({"id":"todo_803","title":"Call Jane Roe","status":"done","due":"2026-03-01","opportunity_id":"opp_301"})",
     "Call Jane Roe", {{"status", "done"}, {"scope", "mine"}, {"opportunity_linked", "true"}}},
};

// Each JSON must contain `"days_left":` followed by an integer, which the renewals read parses out
// of the text.
const std::vector<SampleRecord> kRenewals = {
    {R"({"contract_id":"ctr_901","customer":"Acme Corp","renews_on":"2026-04-01","days_left":26,"amount":12000000})",
     "Acme Corp", {}},
    {R"({"contract_id":"ctr_902","customer":"한빛 물산","renews_on":"2026-08-15","days_left":162,"amount":30000000})",
     "한빛 물산", {}},
};

// Looked up by exact path, and the first match wins; the search command is used as meta command
// only when a "query" parameter is present.
const std::vector<SampleList> kLists = {
    {"/api/cli/members", "members", "quellmarch members list", "quellmarch members list", 20, 100, {}, &kMembers},
    {"/api/cli/members/search", "members", "quellmarch members search", "quellmarch members search", 20, 100, {},
     &kMembers},
    {"/api/cli/leads", "leads", "quellmarch leads list", "quellmarch leads search", 20, 100, {}, &kLeads},
    {"/api/cli/opportunities", "opportunities", "quellmarch opportunities list", "quellmarch opportunities search", 20,
     100, {"owner", "stage", "month"}, &kOpportunities},
    {"/api/cli/opportunities/owners/resolve", "candidates", "quellmarch opportunities owner resolve",
     "quellmarch opportunities owner resolve", 10, 20, {}, &kMembers},
    {"/api/cli/customers", "customers", "quellmarch customers search", "quellmarch customers search", 20, 100, {},
     &kCustomers},
    {"/api/cli/contacts", "contacts", "quellmarch contacts search", "quellmarch contacts search", 20, 100, {},
     &kContacts},
    {"/api/cli/partners", "partners", "quellmarch partners list", "quellmarch partners search", 20, 100, {},
     &kPartners},
    {"/api/cli/notifications/unread", "notifications", "quellmarch notifications unread",
     "quellmarch notifications unread", 20, 100, {}, &kNotifications},
    {"/api/cli/todos", "todos", "quellmarch todos list", "quellmarch todos list", 20, 100,
     {"status", "scope", "opportunity_linked"}, &kTodos},
};

// Reads with a fixed answer: path, meta command, data.
const std::vector<std::pair<std::string_view, std::pair<std::string_view, std::string_view>>> kFixed = {
    {"/api/cli/me",
     {"quellmarch me",
      R"({"user":{"id":"usr_1001","name":"김민지","email":"minji.kim@example.com","role":"manager"},)"
      R"("organization":{"id":"org_10","name":"Seoul Sales"},"scopes":["read"]})"}},
    {"/api/cli/org/current",
     {"quellmarch org current",
      R"({"id":"org_10","name":"Seoul Sales","parent_id":"org_1","path":["Quellmarch Korea","Seoul Sales"],"member_count":3})"}},
    {"/api/cli/settings/alerts",
     {"quellmarch settings alerts",
      R"({"email":true,"push":false,"digest":"daily","quiet_hours":{"from":"22:00","to":"07:00"}})"}},
    {"/api/cli/activity/today",
     {"quellmarch activity today",
      R"({"date":"2026-03-06","meetings":2,"calls":5,"emails":14,"items":[{"time":"10:00","kind":"meeting","title":"Acme weekly"}]})"}},
};

// Table names matched whole against the comma-separated "names" parameter of the describe read.
const std::vector<std::pair<std::string_view, std::string_view>> kSchemaTables = {
    {"opportunities",
     R"({"name":"opportunities","description":"Sales opportunities","columns":[{"name":"id","type":"text"},)"
     R"({"name":"name","type":"text"},{"name":"owner_id","type":"text"},{"name":"stage","type":"text"},)"
     R"({"name":"amount","type":"numeric"},{"name":"closing_date","type":"date"}]})"},
    {"profiles",
     R"({"name":"profiles","description":"People in the organisation","columns":[{"name":"id","type":"text"},)"
     R"({"name":"name","type":"text"},{"name":"email","type":"text"},{"name":"org_id","type":"text"}]})"},
    {"leads",
     R"({"name":"leads","description":"Incoming leads","columns":[{"name":"id","type":"text"},)"
     R"({"name":"company","type":"text"},{"name":"stage","type":"text"},{"name":"score","type":"numeric"}]})"},
};

// Rows of every accepted query; two columns have names the client keeps to itself.
constexpr std::string_view kQueryRows =
    R"([{"id":"opp_301","name":"Acme 2026 renewal","stage":"won","amount":12500000,"closing_date":"2026-05-20","api_key":"ak_hidden_1"},)"
    R"({"id":"opp_302","name":"한빛 물산 신규 계약","stage":"proposal","amount":48000000,"closing_date":"2026-06-10","api_key":"ak_hidden_2"},)"
    R"({"id":"opp_303","name":"Nordlicht\tpilot","stage":"negotiation","amount":9000000.5,"closing_date":null,"owner_password_hash":"x"}])";

// Only A–Z are shifted, so bytes of UTF-8 text such as Hangul compare exactly.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// An empty `part` matches at the start of `text`, so an empty query keeps every record.
bool containsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return asciiLower(a) == asciiLower(b); }) != text.end();
}

// With equal sizes a match can only start at offset 0, so containment means equality: "KIM" equals
// "Kim", but "Kim" does not equal "Kim Lee".
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && containsIgnoringAsciiCase(a, b);
}

// A count from the query: `fallback` when absent or not a positive number,
// at most `maximum`.
int countOf(const std::optional<std::string>& text, int fallback, int maximum) {
  // Capping the length at six digits keeps the value at most 999999, so the int cannot overflow;
  // for example "0" with fallback 20 gives 20, and "250" with maximum 100 gives 100.
  if (!text || text->empty() || text->size() > 6) return fallback;
  int value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
  }
  return value < 1 ? fallback : std::min(value, maximum);
}

// Every answer in this file goes through this wrapper around `reply`.
FakeAnswer json(int status, std::string body) { return reply(status, std::move(body)); }

// "count" is the number of records actually included after truncation, while "limit" echoes the
// limit that was applied.
std::string listData(std::string_view member, const std::vector<std::string_view>& records, int limit) {
  std::string data = "{" + jsonQuoted(member) + ":[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) data += ',';
    data += records[i];
  }
  data += "],\"count\":" + std::to_string(records.size()) + ",\"limit\":" + std::to_string(limit) + "}";
  return data;
}

// A record is kept when the query (if any) is in its searchText and every requested filter key
// matches; e.g. owner=kim on opportunities keeps only opp_301, since "Kim Lee" differs in length.
FakeAnswer listAnswer(const SampleList& list, const FakeRequest& request, std::string_view command,
                      const std::vector<SampleRecord>& records) {
  const int limit = countOf(request.queryValue("limit"), list.defaultLimit, list.maxLimit);
  const auto query = request.queryValue("query");
  std::vector<std::string_view> matched;
  for (const SampleRecord& record : records) {
    // A query that is present but empty matches every record.
    if (query && !containsIgnoringAsciiCase(record.searchText, *query)) continue;
    const bool filteredOut = std::any_of(list.filterKeys.begin(), list.filterKeys.end(), [&](std::string_view key) {
      const auto wanted = request.queryValue(key);
      // Filter keys absent from the request do not filter.
      if (!wanted) return false;
      const auto field = std::find_if(record.fields.begin(), record.fields.end(),
                                      [&](const auto& f) { return f.first == key; });
      return field == record.fields.end() || !equalsIgnoringAsciiCase(field->second, *wanted);
    });
    if (!filteredOut) matched.push_back(record.json);
  }
  // Truncation is reported in meta, and the list is cut to exactly `limit` records.
  const bool truncated = matched.size() > static_cast<std::size_t>(limit);
  if (truncated) matched.resize(static_cast<std::size_t>(limit));
  return json(200, successEnvelope(command, listData(list.member, matched, limit), truncated));
}

// The string value of `name` in a compact JSON object; enough for the
// bodies the client sends.
std::optional<std::string> stringMember(std::string_view body, std::string_view name) {
  const std::string key = jsonQuoted(name);
  auto at = body.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  at = body.find_first_not_of(" \t\r\n", at + key.size());
  if (at == std::string_view::npos || body[at] != ':') return std::nullopt;
  at = body.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string_view::npos || body[at] != '"') return std::nullopt;
  std::string value;
  for (++at; at < body.size() && body[at] != '"'; ++at) {
    if (body[at] == '\\' && at + 1 < body.size()) ++at;
    value += body[at];
  }
  return value;
}

// Collects 6 bits per character and emits a byte whenever 8 are buffered; "=" ends the input, and
// any other character, including whitespace, fails. For example, "TWE=" decodes to "Ma", with the
// 2 spare bits dropped.
std::optional<std::string> decodeBase64(std::string_view text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else if (c == '=') break;
    else return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

// Skips leading whitespace and parentheses, then requires "select" or "with" in any ASCII case
// followed by whitespace or the end. Any ';' rejects, so "(select 1)" passes while "SELECT 1;" and
// "selector" do not.
bool isReadOnlySql(std::string_view sql) {
  const auto start = sql.find_first_not_of(" \t\r\n(");
  if (start == std::string_view::npos) return false;
  const std::string_view rest = sql.substr(start);
  auto startsWithWord = [&](std::string_view word) {
    return rest.size() >= word.size() && equalsIgnoringAsciiCase(rest.substr(0, word.size()), word) &&
           (rest.size() == word.size() || rest[word.size()] == ' ' || rest[word.size()] == '\n' ||
            rest[word.size()] == '\t' || rest[word.size()] == '\r');
  };
  return (startsWithWord("select") || startsWithWord("with")) && sql.find(';') == std::string_view::npos;
}

// Carries the meta command of the read or logout that failed.
FakeAnswer authRequired(std::string_view command) {
  return json(401, failureEnvelope(command, "AUTH_REQUIRED", "Authentication is required."));
}

// The meta command is empty because no command is known for an unknown path.
FakeAnswer notFound() { return json(404, failureEnvelope("", "NOT_FOUND", "Unknown endpoint.")); }

// "quellmarch org members" for "/api/cli/org/members": a plausible meta
// command for reads without one of their own.
std::string commandForPath(std::string_view path) {
  std::string command = "quellmarch";
  std::string_view rest = path.substr(std::string_view("/api/cli/").size());
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view word = rest.substr(0, slash);
    if (!word.empty()) command.append(" ").append(word);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return command;
}

}  // namespace

// Wraps appendJsonString to return a fresh string; used wherever text becomes a JSON key or value.
std::string jsonQuoted(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

// `data` is inserted without checking, so it must already be valid JSON; "request_id" is added
// only when one is given.
std::string successEnvelope(std::string_view command, std::string_view data, bool truncated,
                            std::string_view requestId) {
  std::string out = R"({"ok":true,"data":)";
  out += data;
  out += R"(,"meta":{"command":)" + jsonQuoted(command) + ",\"truncated\":" + (truncated ? "true" : "false");
  if (!requestId.empty()) out += ",\"request_id\":" + jsonQuoted(requestId);
  out += "}}";
  return out;
}

// Failure bodies always carry null data, truncated false and an error object with code and
// message.
std::string failureEnvelope(std::string_view command, std::string_view code, std::string_view message) {
  return R"({"ok":false,"data":null,"meta":{"command":)" + jsonQuoted(command) +
         R"(,"truncated":false},"error":{"code":)" + jsonQuoted(code) + ",\"message\":" + jsonQuoted(message) + "}}";
}

// Takes its own copy of the options; later answers read them without locking.
SampleApi::SampleApi(FakeApiOptions options) : options_(std::move(options)) {}

// GET and HEAD count as reads; the three plain paths are checked before the API prefixes, and only
// they answer without a token.
FakeAnswer SampleApi::answer(const FakeRequest& request) {
  const bool read = request.method == "GET" || request.method == "HEAD";
  if (read && request.path == "/") {
    FakeAnswer answer = json(200, "Quellmarch CLI API stand-in\n");
    answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    return answer;
  }
  if (read && request.path == "/downloads/cli/manifest.json") {
    return json(200, R"({"cli_version":)" + jsonQuoted(options_.manifestVersion) +
                         R"(,"released_at":"2026-03-01","notes_url":"https://quellmarch.example/releases"})");
  }
  if (read && request.path == "/cli/device") {
    FakeAnswer answer = json(200, "<!doctype html><title>Quellmarch</title><p>Device approved. You may close this page.</p>\n");
    answer.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    return answer;
  }
  // Checked before the general /api/cli/ prefix, so sign-in paths skip the data token check;
  // revoke checks the token itself.
  if (request.path.starts_with("/api/cli/auth/")) return signIn(request);
  if (request.path.starts_with("/api/cli/")) return data(request);
  return notFound();
}

// Needs the exact "Bearer " prefix and a non-empty token. With acceptedToken set, only that token
// passes; otherwise any token does, unless it has been revoked.
bool SampleApi::tokenAccepted(const std::string& authorization) {
  constexpr std::string_view kScheme = "Bearer ";
  if (!authorization.starts_with(kScheme) || authorization.size() == kScheme.size()) return false;
  const std::string token = authorization.substr(kScheme.size());
  if (!options_.acceptedToken.empty() && token != options_.acceptedToken) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return revoked_.count(token) == 0;
}

// Counter under the mutex, so concurrent requests get distinct ids starting at req_1.
std::string SampleApi::nextRequestId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return "req_" + std::to_string(++requests_);
}

// Every sign-in step is POST-only; other methods get 404.
FakeAnswer SampleApi::signIn(const FakeRequest& request) {
  if (request.method != "POST") return notFound();
  // Device N gets code dev_N, secret sec_N and user code QMRK-(1000+N), so the first device gets
  // dev_1, sec_1 and QMRK-1001, with its poll count starting at 0.
  if (request.path == "/api/cli/auth/device") {
    int number;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      number = ++devices_;
      pollsByDevice_["dev_" + std::to_string(number)] = 0;
    }
    const std::string n = std::to_string(number);
    return json(200, successEnvelope("quellmarch login",
                                     R"({"device_code":"dev_)" + n + R"(","user_code":"QMRK-)" +
                                         std::to_string(1000 + number) + R"(","device_secret":"sec_)" + n +
                                         R"(","verification_uri":"/cli/device","expires_in":600,"interval":1})"));
  }
  // Missing members become empty strings, and an empty code is never a stored device, so it gets
  // 404.
  if (request.path == "/api/cli/auth/token") {
    const std::string code = stringMember(request.body, "device_code").value_or("");
    const std::string secret = stringMember(request.body, "device_secret").value_or("");
    std::string token;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto device = pollsByDevice_.find(code);
      if (device == pollsByDevice_.end()) {
        return json(404, failureEnvelope("quellmarch login", "NOT_FOUND", "Device authorization not found."));
      }
      // Stored codes all start with "dev_", so dropping four characters leaves N, and the secret
      // must be "sec_N".
      if (secret != "sec_" + code.substr(4)) {
        return json(403, failureEnvelope("quellmarch login", "AUTH_DENIED", "Device authorization was denied."));
      }
      // With pendingPolls = 2, the first two polls get 400 AUTH_PENDING, the third issues a token
      // and removes the device, and a fourth gets 404.
      if (device->second < options_.pendingPolls) {
        ++device->second;
        return json(400, failureEnvelope("quellmarch login", "AUTH_PENDING", "Authorization is pending."));
      }
      pollsByDevice_.erase(device);
      // Erasing from revoked_ makes a reissued token, which is the same text for the same device
      // number or a configured token, usable again after a logout.
      token = options_.acceptedToken.empty() ? "qm_local_" + code.substr(4) + "_a8f3c2" : options_.acceptedToken;
      revoked_.erase(token);
    }
    return json(200, successEnvelope("quellmarch login", R"({"access_token":)" + jsonQuoted(token) +
                                                             R"(,"token_type":"Bearer","expires_in":2592000})"));
  }
  // Logout needs a currently accepted token and adds it to revoked_, so tokenAccepted rejects it
  // from then on.
  if (request.path == "/api/cli/auth/revoke") {
    const std::string authorization = request.header("Authorization");
    if (!tokenAccepted(authorization)) return authRequired("quellmarch logout");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // tokenAccepted has already checked that the header starts with "Bearer ", so this leaves
      // just the token.
      revoked_.insert(authorization.substr(std::string_view("Bearer ").size()));
    }
    return json(200, successEnvelope("quellmarch logout", R"({"revoked":true})"));
  }
  return notFound();
}

// Bodies are cached per byte size for the life of the object, and generation runs under the mutex,
// so other calls needing it wait; the copy is made after the lock is released.
std::string SampleApi::largeLeads(std::size_t bytes) {
  std::shared_ptr<const std::string> body;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& cached = largeLeads_[bytes];
    if (!cached) cached = std::make_shared<const std::string>(generateLeadsEnvelope(bytes));
    body = cached;
  }
  return *body;
}

// The token check runs before any routing, so every non-auth /api/cli/ path, even an unknown one,
// answers 401 without a valid token.
FakeAnswer SampleApi::data(const FakeRequest& request) {
  const std::string_view path = request.path;
  const std::string command = commandForPath(path);
  if (!tokenAccepted(request.header("Authorization"))) return authRequired(command);

  // The only write-style data endpoint; its body must carry a base64 "sql_b64" string.
  if (request.method == "POST" && path == "/api/cli/query/sql") {
    const auto payload = stringMember(request.body, "sql_b64");
    if (!payload || payload->empty()) {
      return json(400, failureEnvelope("quellmarch query sql", "BAD_REQUEST", "SQL payload is required."));
    }
    const auto sql = decodeBase64(*payload);
    if (!sql) return json(400, failureEnvelope("quellmarch query sql", "BAD_REQUEST", "SQL payload is not base64."));
    if (!isReadOnlySql(*sql)) {
      return json(400, failureEnvelope("quellmarch query sql", "QUERY_REJECTED",
                                       "Only one read-only SELECT statement is allowed."));
    }
    // The rows are the same whatever SELECT was sent, and row_count 3 matches the three objects in
    // kQueryRows.
    const std::string data = R"({"rows":)" + std::string(kQueryRows) +
                             R"(,"row_count":3,"truncated":false,"has_more":false,"limit_source":"server_default"})";
    return json(200, successEnvelope("quellmarch query sql", data, false, nextRequestId()));
  }
  // Any other method on a data path gets 404.
  if (request.method != "GET" && request.method != "HEAD") return notFound();

  for (const auto& [fixedPath, answer] : kFixed) {
    if (path == fixedPath) return json(200, successEnvelope(answer.first, answer.second));
  }
  // A "size_mb" of one to four digits overrides the configured size; size_mb=2 gives 2 << 20 =
  // 2097152 bytes, and 0 falls through to the sample list.
  if (path == "/api/cli/leads") {
    std::size_t bytes = options_.largeLeadsBytes;
    if (const auto mb = request.queryValue("size_mb"); mb && !mb->empty() && mb->size() < 5 &&
                                                         std::all_of(mb->begin(), mb->end(), [](char c) { return c >= '0' && c <= '9'; })) {
      bytes = static_cast<std::size_t>(std::stoi(*mb)) << 20;
    }
    // The generated text is already a full envelope, so it is sent without wrapping and carries no
    // request id.
    if (bytes > 0) return json(200, largeLeads(bytes));
  }
  // scope=subtree returns all five members; otherwise only the three with org_10. Defaults of 20
  // and 100 apply to the limit.
  if (path == "/api/cli/org/members") {
    const bool subtree = request.queryValue("scope").value_or("") == "subtree";
    std::vector<SampleRecord> members;
    for (const SampleRecord& member : kMembers) {
      if (subtree || member.fields.at(0).second == "org_10") members.push_back(member);
    }
    const SampleList list{path, "members", "", "", 20, 100, {}, &kMembers};
    return listAnswer(list, request, subtree ? "quellmarch org subtree-members" : "quellmarch org members", members);
  }
  // Paths handled above never reach this loop, so /api/cli/leads only uses its list entry when no
  // size applies.
  for (const SampleList& list : kLists) {
    if (path != list.path) continue;
    const std::string_view listCommand = request.queryValue("query") ? list.searchCommand : list.listCommand;
    return listAnswer(list, request, listCommand, *list.records);
  }
  // "days" defaults to 90 and is capped at 365; renewals with days_left up to that value are kept,
  // so by default only ctr_901 (26) is kept. The list's "limit" field echoes the days.
  if (path == "/api/cli/contracts/renewals") {
    const int days = countOf(request.queryValue("days"), 90, 365);
    std::vector<std::string_view> due;
    for (const SampleRecord& renewal : kRenewals) {
      // The offset 12 is the length of `"days_left":`, so stoi starts at the number and stops at
      // the next comma.
      const auto at = renewal.json.find("\"days_left\":");
      if (std::stoi(std::string(renewal.json.substr(at + 12))) <= days) due.push_back(renewal.json);
    }
    return json(200, successEnvelope("quellmarch contracts renewals", listData("renewals", due, days)));
  }
  // metric=realized_revenue selects both a different body and a different meta command; org, month
  // and stage are echoed as given, or as empty strings.
  if (path == "/api/cli/opportunities/summary") {
    const std::string stage = request.queryValue("stage").value_or("");
    const bool revenue = request.queryValue("metric").value_or("") == "realized_revenue";
    std::string data = R"({"org":)" + jsonQuoted(request.queryValue("org").value_or("")) +
                       R"(,"month":)" + jsonQuoted(request.queryValue("month").value_or("")) +
                       R"(,"stage":)" + jsonQuoted(stage);
    data += revenue ? R"(,"metric":"realized_revenue","realized_revenue":12500000,"currency":"KRW"})"
                    : R"(,"count":2,"amount":21500000.5,"currency":"KRW"})";
    return json(200, successEnvelope(revenue ? "quellmarch revenue summary" : "quellmarch opportunities summary", data));
  }
  // The scope is appended to the meta command, so an absent scope leaves a trailing space.
  if (path == "/api/cli/performance") {
    const std::string scope = request.queryValue("scope").value_or("");
    const std::string data = R"({"scope":)" + jsonQuoted(scope) + R"(,"period":)" +
                             jsonQuoted(request.queryValue("period").value_or("")) +
                             R"(,"won_amount":12500000,"pipeline_amount":57000000.5,"win_rate":0.42,"deals_won":3})";
    return json(200, successEnvelope("quellmarch performance " + scope, data));
  }
  // format=pdf answers with a document link; any other format answers with a text answer and its
  // sources.
  if (path == "/api/cli/ask") {
    const std::string question = request.queryValue("question").value_or("");
    if (request.queryValue("format").value_or("") == "pdf") {
      return json(200, successEnvelope("quellmarch ask", R"({"format":"pdf","question":)" + jsonQuoted(question) +
                                                             R"(,"document_url":"https://quellmarch.example/reports/r_1001.pdf","expires_in":3600})"));
    }
    return json(200, successEnvelope("quellmarch ask", R"({"question":)" + jsonQuoted(question) +
                                                           R"(,"answer":"이번 달 수주 금액은 12,500,000원입니다.","sources":["opp_301"]})"));
  }
  // Lists every table in kSchemaTables order, with a request id.
  if (path == "/api/cli/schema/catalog") {
    std::string data = R"({"tables":[)";
    for (std::size_t i = 0; i < kSchemaTables.size(); ++i) {
      if (i > 0) data += ',';
      data += kSchemaTables[i].second;
    }
    data += "]}";
    return json(200, successEnvelope("quellmarch schema catalog", data, false, nextRequestId()));
  }
  // Wrapping both the list and each name in commas matches whole names only; names=leads,profiles
  // returns profiles then leads, in table order. Spaces are not trimmed, and unknown names are
  // skipped.
  if (path == "/api/cli/schema/tables") {
    const std::string names = request.queryValue("names").value_or("");
    if (names.empty()) {
      return json(400, failureEnvelope("quellmarch schema describe", "BAD_REQUEST", "Schema table names are required."));
    }
    std::string data = R"({"tables":[)";
    bool first = true;
    for (const auto& [name, table] : kSchemaTables) {
      if (("," + names + ",").find("," + std::string(name) + ",") == std::string::npos) continue;
      if (!first) data += ',';
      data += table;
      first = false;
    }
    data += "]}";
    return json(200, successEnvelope("quellmarch schema describe", data, false, nextRequestId()));
  }
  // Any other read answers a plausible empty envelope.
  return json(200, successEnvelope(command, "{}"));
}

}  // namespace quellmarch::test
