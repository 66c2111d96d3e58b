// Throughput of re-writing a server answer: reading the envelope into a
// JsonValue tree and writing it again as one line, the client's hot path for
// every large read. Reported per byte of answer body.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "lead_answers.h"
#include "output/answer_decoder.h"
#include "output/envelope.h"

namespace {

using quellmarch::decodeAnswer;
using quellmarch::formatResponse;
using quellmarch::Response;
using quellmarch::Result;

std::shared_ptr<const std::string> LeadsBody(std::int64_t megabytes) {
  return quellmarch::bench::SharedAnswer(quellmarch::bench::AnswerKind::Leads, megabytes);
}

void ReadAndWrite(benchmark::State& state, quellmarch::bench::AnswerKind kind) {
  const std::shared_ptr<const std::string> body = quellmarch::bench::SharedAnswer(kind, state.range(0));
  for (auto _ : state) {
    Result<Response> decoded = decodeAnswer(body);
    if (!decoded.ok()) state.SkipWithError("generated answer did not decode");
    std::string line = formatResponse(decoded.value);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body->size()));
}

void ReadAndWriteAnswer(benchmark::State& state) { ReadAndWrite(state, quellmarch::bench::AnswerKind::Leads); }

// The same for an answer of objects nested 8,000 deep, one member each:
// every level is listed in name order, so a level scanned again for each
// level around it would show here as time growing with depth times size.
void ReadAndWriteNestedAnswer(benchmark::State& state) {
  ReadAndWrite(state, quellmarch::bench::AnswerKind::NestedObjects);
}

void ReadAnswer(benchmark::State& state) {
  const std::shared_ptr<const std::string> body = LeadsBody(state.range(0));
  for (auto _ : state) {
    Result<Response> decoded = decodeAnswer(body);
    benchmark::DoNotOptimize(&decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body->size()));
}

void WriteAnswer(benchmark::State& state) {
  const std::shared_ptr<const std::string> body = LeadsBody(state.range(0));
  Result<Response> decoded = decodeAnswer(body);
  if (!decoded.ok()) state.SkipWithError("generated answer did not decode");
  for (auto _ : state) {
    std::string line = formatResponse(decoded.value);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body->size()));
}

// Arguments are answer sizes in MB.
BENCHMARK(ReadAndWriteAnswer)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndWriteNestedAnswer)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAnswer)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAnswer)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
