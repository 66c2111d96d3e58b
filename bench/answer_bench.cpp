// Throughput of re-writing a server answer: reading the envelope into a
// JsonValue tree and writing it again as one line, the client's hot path for
// every large read. Reported per byte of answer body.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "lead_answers.h"
#include "net/answer_reader.h"
#include "output/envelope.h"

namespace {

using quellmarch::decodeAnswer;
using quellmarch::formatResponse;
using quellmarch::Response;
using quellmarch::Result;

constexpr std::size_t kMegabyte = 1 << 20;

/// Generated once per size: generating costs as much as reading. Shared, as
/// the request path hands the body it received to the decoder.
std::shared_ptr<const std::string> LeadsBody(std::int64_t megabytes) {
  static std::map<std::int64_t, std::shared_ptr<const std::string>> bodies;
  auto it = bodies.find(megabytes);
  if (it == bodies.end()) {
    auto body = std::make_shared<const std::string>(quellmarch::bench::GenerateLeadsEnvelope(megabytes * kMegabyte));
    it = bodies.emplace(megabytes, std::move(body)).first;
  }
  return it->second;
}

void ReadAndWriteAnswer(benchmark::State& state) {
  const std::shared_ptr<const std::string> body = LeadsBody(state.range(0));
  for (auto _ : state) {
    Result<Response> decoded = decodeAnswer(body);
    if (!decoded.ok()) state.SkipWithError("generated answer did not decode");
    std::string line = formatResponse(decoded.value);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body->size()));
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
BENCHMARK(ReadAnswer)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAnswer)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
