// Reads and writes one generated answer the way `leads list --json` does, and
// reports the peak resident memory against the body size: a fixed workload for
// /usr/bin/time, heaptrack, perf and callgrind.
//
//   quellmarch_answer_probe [MEGABYTES] [leads|rows]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "lead_answers.h"
#include "net/answer_reader.h"
#include "output/envelope.h"

namespace {

long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 50;
  const std::string_view kind = argc > 2 ? argv[2] : "leads";
  if (megabytes <= 0 || (kind != "leads" && kind != "rows")) {
    std::fputs("usage: quellmarch_answer_probe [MEGABYTES] [leads|rows]\n", stderr);
    return 2;
  }
  const std::size_t size = static_cast<std::size_t>(megabytes) << 20;
  const long before = PeakResidentKilobytes();
  // Shared, as the request path hands the body it received to the decoder.
  const auto body = std::make_shared<const std::string>(kind == "leads" ? quellmarch::bench::GenerateLeadsEnvelope(size)
                                                                         : quellmarch::bench::GenerateQueryRowsEnvelope(size));
  const long withBody = PeakResidentKilobytes();

  quellmarch::Result<quellmarch::Response> decoded = quellmarch::decodeAnswer(body);
  if (!decoded.ok()) {
    std::fprintf(stderr, "answer did not decode: %s\n", decoded.error.Text().c_str());
    return 1;
  }
  const std::string line = quellmarch::formatResponse(decoded.value);
  const long peak = PeakResidentKilobytes();

  const double bodyKb = static_cast<double>(body->size()) / 1024;
  std::printf("body %.1f MB, line %.1f MB\n", bodyKb / 1024, static_cast<double>(line.size()) / (1 << 20));
  std::printf("peak resident %.1f MB (%.2fx body); above start-up %.2fx body; above body %.2fx body\n",
              peak / 1024.0, peak / bodyKb, (peak - before) / bodyKb, (peak - withBody) / bodyKb);
  return 0;
}
