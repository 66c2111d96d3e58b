// Reads and writes one generated answer the way the client does, and reports
// the peak resident memory against the body size: a fixed workload for
// /usr/bin/time, heaptrack, perf and callgrind.
//
//   quellmarch_answer_probe [MEGABYTES] [leads|rows|strict|nested|arrays]
//
// leads and rows write the answer's envelope line (`leads list --json`, a
// `query sql` answer as an envelope); strict writes the rows of a `query sql`
// answer as strict mode prints them; nested and arrays write the envelope
// line of an answer of values 8,000 levels deep, objects or arrays.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "agent_query/strict_output.h"
#include "agent_query/strict_table.h"
#include "lead_answers.h"
#include "output/answer_decoder.h"
#include "output/envelope.h"
#include "output/writer.h"

namespace {

long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string_view, std::string (*)(std::size_t)> generators = {
      {"leads", quellmarch::bench::GenerateLeadsEnvelope},
      {"rows", quellmarch::bench::GenerateQueryRowsEnvelope},
      {"strict", quellmarch::bench::GenerateQueryRowsEnvelope},
      {"nested", quellmarch::bench::GenerateNestedObjectsEnvelope},
      {"arrays", quellmarch::bench::GenerateNestedArraysEnvelope},
  };
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 50;
  const std::string_view kind = argc > 2 ? argv[2] : "leads";
  if (megabytes <= 0 || generators.count(kind) == 0) {
    std::fputs("usage: quellmarch_answer_probe [MEGABYTES] [leads|rows|strict|nested|arrays]\n", stderr);
    return 2;
  }
  const std::size_t size = static_cast<std::size_t>(megabytes) << 20;
  const long before = PeakResidentKilobytes();
  // Shared, as the request path hands the body it received to the decoder.
  const auto body = std::make_shared<const std::string>(generators.at(kind)(size));
  const long withBody = PeakResidentKilobytes();

  quellmarch::Result<quellmarch::Response> decoded = quellmarch::decodeAnswer(body);
  if (!decoded.ok()) {
    std::fprintf(stderr, "answer did not decode: %s\n", decoded.error.text().c_str());
    return 1;
  }
  std::size_t written = 0;
  if (kind == "strict") {
    quellmarch::StringWriter out;
    quellmarch::writeStrictQueryRows(out, decoded.value);
    written = out.str().size();
  } else {
    written = quellmarch::formatResponse(decoded.value).size();
  }
  const long peak = PeakResidentKilobytes();

  const double bodyKb = static_cast<double>(body->size()) / 1024;
  std::printf("body %.1f MB, output %.1f MB\n", bodyKb / 1024, static_cast<double>(written) / (1 << 20));
  std::printf("peak resident %.1f MB (%.2fx body); above start-up %.2fx body; above body %.2fx body\n",
              peak / 1024.0, peak / bodyKb, (peak - before) / bodyKb, (peak - withBody) / bodyKb);
  return 0;
}
