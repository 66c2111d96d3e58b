/*
 * Builds JSON answer bodies as text by direct string appends, never through a JSON writer, so
 * every escape in the pools reaches the body exactly as written. GenerateEnvelope wraps repeated
 * records between a fixed opening and closing until a byte target is reached; the four public
 * generators differ only in those wrappers and the record appender. SharedAnswer caches one body
 * per kind and size in a function-local map, so repeated benchmark runs reuse the same bytes.
 */
#include "lead_answers.h"

#include <array>
#include <map>
#include <utility>
#include <string_view>

namespace quellmarch::bench {
namespace {

// Small pools cycled by record number, so records differ without a random
// source and every run generates the same bytes.
constexpr std::array<std::string_view, 5> kCompanies = {
    R"(한빛 물산 주식회사)", R"(Acme \"Global\" Ltd.)", R"(Nordlicht GmbH \u0026 Co. KG)",
    R"(Blue\tRiver Trading)", R"(Café Lumière \/ Paris)"};
constexpr std::array<std::string_view, 4> kStages = {"new", "contacted", "qualified", "lost"};
constexpr std::array<std::string_view, 4> kNames = {R"(김민준)", R"(Jürgen Müller)", R"(O'Brien, Siobhán)",
                                                    R"(佐藤 花子)"};
constexpr std::array<std::string_view, 4> kNotes = {
    R"(Follow up next week.\nAsked for a quote on 3 units.)",
    R"(통화 완료 \u2014 견적서 요청 (\"긴급\"))",
    R"(Path C:\\Users\\sales\\quotes \ud83d\ude00 sent)",
    R"(Met at the fair; interested in the premium plan.\r\nBudget approved.)"};
constexpr std::array<std::string_view, 4> kScores = {"0.875", "12.5", "1.5e-7", "-3.25E2"};

// Records start at 1, so record 1 gets id 1, zip "06001", street number 2 and amount "1500.50".
// external_ref appends i % 10 to a 19-digit prefix, a 20-digit integer beyond 2^53.
void AppendLead(std::string& out, std::size_t i) {
  const std::string n = std::to_string(i);
  out += R"({"id":)";
  out += n;
  out += R"(,"uuid":"lead_)";
  out += n;
  out += R"(","company":{"name":")";
  out += kCompanies[i % kCompanies.size()];
  out += R"(","address":{"city":"서울특별시","street":"테헤란로 )";
  out += std::to_string(i % 500 + 1);
  out += R"(길","zip":"0)";
  out += std::to_string(6000 + i % 999);
  out += R"("},"employees":)";
  out += std::to_string(10 + i % 5000);
  out += R"(},"contact":{"name":")";
  out += kNames[i % kNames.size()];
  out += R"(","email":"lead)";
  out += n;
  out += R"(@example.com","phone":"+82-10-)";
  out += std::to_string(1000 + i % 9000);
  out += R"(-5678","primary":)";
  out += i % 3 == 0 ? "true" : "false";
  out += R"(},"stage":")";
  out += kStages[i % kStages.size()];
  out += R"(","score":)";
  out += kScores[i % kScores.size()];
  out += R"(,"amount":)";
  out += std::to_string(i * 1000 + 500);
  out += R"(.50,"external_ref":1234567890123456789)";
  out += std::to_string(i % 10);
  out += R"(,"tags":["inbound","2026","우선순위"],"owner":null,"created_at":"2026-03-0)";
  out += std::to_string(i % 9 + 1);
  out += R"(T09:30:00Z","notes":")";
  out += kNotes[i % kNotes.size()];
  out += R"("})";
}

constexpr std::array<std::string_view, 4> kCities = {"서울", "Berlin", "São Paulo", "Zürich"};

// Record 3 has amount "111.25" (3 * 37 % 100000, then ".25") and won false; the fifth pool cycles
// on i % 5, the others on i % 4.
void AppendRow(std::string& out, std::size_t i) {
  const std::string n = std::to_string(i);
  out += R"({"lead_id":)";
  out += n;
  out += R"(,"company_name":")";
  out += kCompanies[i % kCompanies.size()];
  out += R"(","city":")";
  out += kCities[i % kCities.size()];
  out += R"(","amount":)";
  out += std::to_string(i * 37 % 100000);
  out += R"(.25,"score":)";
  out += kScores[i % kScores.size()];
  out += R"(,"won":)";
  out += i % 2 == 0 ? "true" : "false";
  out += R"(,"closed_at":null,"notes":")";
  out += kNotes[i % kNotes.size()];
  out += R"(","api_key":"k-)";
  out += n;
  out += R"(","owner":{"id":)";
  out += n;
  out += R"(},"tags":["a","b"]})";
}

constexpr std::size_t kNestedLevels = 8000;
constexpr std::size_t kNestedLeafCharacters = 70000;

// With objects each item is 8,000 copies of `{"a":` (40,000 bytes), 70,002 bytes of quoted leaf
// and 8,000 closing braces: 118,002 bytes; with arrays it is 86,002.
void AppendNested(std::string& out, std::string_view open, std::string_view close) {
  for (std::size_t level = 0; level < kNestedLevels; ++level) out += open;
  out += '"';
  out.append(kNestedLeafCharacters, 'x');
  out += '"';
  for (std::size_t level = 0; level < kNestedLevels; ++level) out += close;
}

template <typename AppendItem>
std::string GenerateEnvelope(std::size_t minBytes, std::string_view opening, std::string_view closing,
                             AppendItem appendItem) {
  std::string out;
  out.reserve(minBytes + 4096);
  out += opening;
  // The i == 1 term writes one record even when minBytes is 0; otherwise the loop stops at the
  // first record that brings body plus closing to minBytes, so the result is never shorter and
  // overshoots by less than one record.
  for (std::size_t i = 1; out.size() + closing.size() < minBytes || i == 1; ++i) {
    if (i > 1) out += ',';
    appendItem(out, i);
  }
  out += closing;
  return out;
}

}  // namespace

// total is fixed text, not the number of leads written; the same holds for row_count below.
std::string GenerateLeadsEnvelope(std::size_t minBytes) {
  return GenerateEnvelope(
      minBytes, R"({"ok":true,"data":{"total":1000000,"leads":[)",
      R"(],"next_cursor":null},"meta":{"truncated":false,"command":"quellmarch leads list","request_id":"req-1"},"error":null})",
      AppendLead);
}

std::string GenerateQueryRowsEnvelope(std::size_t minBytes) {
  return GenerateEnvelope(
      minBytes, R"({"ok":true,"data":{"row_count":0,"truncated":false,"limit_source":"server","rows":[)",
      R"(]},"meta":{"command":"quellmarch query sql","request_id":"req-2"},"error":null})", AppendRow);
}

std::string GenerateNestedObjectsEnvelope(std::size_t minBytes) {
  return GenerateEnvelope(minBytes, R"({"ok":true,"data":[)",
                          R"(],"meta":{"command":"quellmarch leads list","request_id":"req-3"},"error":null})",
                          [](std::string& out, std::size_t) { AppendNested(out, R"({"a":)", "}"); });
}

std::string GenerateNestedArraysEnvelope(std::size_t minBytes) {
  return GenerateEnvelope(minBytes, R"({"ok":true,"data":[)",
                          R"(],"meta":{"command":"quellmarch leads list","request_id":"req-4"},"error":null})",
                          [](std::string& out, std::size_t) { AppendNested(out, "[", "]"); });
}

// Not guarded by a lock, so it suits single-threaded benchmark setup only.
std::shared_ptr<const std::string> SharedAnswer(AnswerKind kind, std::int64_t megabytes) {
  static std::map<std::pair<AnswerKind, std::int64_t>, std::shared_ptr<const std::string>> answers;
  // operator[] inserts a null pointer for a new key, which the check below then fills once; later
  // calls for the same pair return that same body.
  std::shared_ptr<const std::string>& answer = answers[{kind, megabytes}];
  if (answer == nullptr) {
    // Sizes are in mebibytes: 50 gives 50 << 20 = 52,428,800 bytes as the minimum length.
    const std::size_t bytes = static_cast<std::size_t>(megabytes) << 20;
    switch (kind) {
      case AnswerKind::Leads: answer = std::make_shared<const std::string>(GenerateLeadsEnvelope(bytes)); break;
      case AnswerKind::QueryRows: answer = std::make_shared<const std::string>(GenerateQueryRowsEnvelope(bytes)); break;
      case AnswerKind::NestedObjects:
        answer = std::make_shared<const std::string>(GenerateNestedObjectsEnvelope(bytes));
        break;
    }
  }
  return answer;
}

}  // namespace quellmarch::bench
