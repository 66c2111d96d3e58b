// Throughput of strict Agent Query row output: the answer read as the strict
// request path reads it, then the confirmation, header, one line per row and
// the metadata line. Reported per byte of answer body.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "agent_query/strict_output.h"
#include "agent_query/strict_table.h"
#include "json/json_reader.h"
#include "lead_answers.h"
#include "output/answer_decoder.h"
#include "output/writer.h"

namespace {

using quellmarch::JsonValue;
using quellmarch::Response;
using quellmarch::Result;

constexpr std::size_t kMegabyte = 1 << 20;

/// Counts what is written, as standard output would take it, without keeping it.
class CountingWriter final : public quellmarch::Writer {
 public:
  void write(std::string_view bytes) override {
    bytes_ += bytes.size();
    ++writes_;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
  std::size_t writes_ = 0;
};

void StrictRows(benchmark::State& state) {
  const std::shared_ptr<const std::string> body =
      quellmarch::bench::SharedAnswer(quellmarch::bench::AnswerKind::QueryRows, state.range(0));
  std::size_t written = 0;
  for (auto _ : state) {
    std::size_t end = 0;
    Result<JsonValue> first = quellmarch::readFirstJsonValue(body, &end);
    Result<Response> decoded = quellmarch::decodeAnswerValue(std::move(first.value));
    if (!first.ok() || !decoded.ok()) state.SkipWithError("generated answer did not decode");
    CountingWriter out;
    quellmarch::writeStrictQueryRows(out, decoded.value);
    written = out.bytes();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body->size()));
  state.counters["output_MB"] = static_cast<double>(written) / kMegabyte;
}

// Arguments are answer sizes in MB.
BENCHMARK(StrictRows)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
