/*
 * Builds one leads-list success envelope as JSON text, appending generated lead records until the
 * body is at least a requested number of bytes, then closing the array and adding meta.
 */
#include "fake_api/large_answer.h"

#include <array>
#include <string_view>

namespace quellmarch::test {

std::string generateLeadsEnvelope(std::size_t minBytes) {
  static constexpr std::array<std::string_view, 4> kStages = {"new", "contacted", "qualified", "lost"};
  static constexpr std::array<std::string_view, 4> kCompanies = {"한빛 물산", "Acme \\\"Global\\\" Ltd",
                                                                  "Nordlicht GmbH", "Blue\\tRiver Co."};
  std::string out;
  out.reserve(minBytes + 1024);
  out += R"({"ok":true,"instructions":"","data":{"leads":[)";
  const std::string_view closing = R"(]},"meta":{"command":"quellmarch leads list","truncated":false}})";
  // The test counts the closing text in advance, so the finished body is never shorter than
  // minBytes, and `i == 1` forces one record even when minBytes is 0.
  for (std::size_t i = 1; out.size() + closing.size() < minBytes || i == 1; ++i) {
    if (i > 1) out += ',';
    const std::string id = std::to_string(i);
    out += R"({"id":"lead_)";
    out += id;
    out += R"(","company":")";
    // These company entries already hold JSON escape sequences, so they are appended without
    // quoting.
    out += kCompanies[i % kCompanies.size()];
    out += R"(","contact":{"name":"담당자 )";
    out += id;
    out += R"(","email":"lead)";
    out += id;
    out += R"(@example.com","phone":null},"stage":")";
    out += kStages[i % kStages.size()];
    // `i % 97 + 1` runs from 1 to 97, so the score text runs from 0.1 to 0.97; for i = 1 it is
    // 0.2.
    out += R"(","score":0.)";
    out += std::to_string(i % 97 + 1);
    out += R"(,"amount":)";
    out += std::to_string(i * 1000 + 500);
    out += R"(,"tags":["inbound","2026"],"created_at":"2026-03-0)";
    out += std::to_string(i % 9 + 1);
    out += R"(T09:30:00Z","notes":"Follow up next week.\nAsked for a quote."})";
  }
  out += closing;
  return out;
}

}  // namespace quellmarch::test
