// Formatted report text per second for the maps and summary records of the printed report.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "recordio/recordio.h"

namespace {

using quelm::recordio::Arg;
using quelm::recordio::Format;
using quelm::recordio::OutputUnit;

// A block array of plausible magnitudes (pressures, saturations, small fractions).
std::vector<float> field_values(float scale) {
  std::vector<float> v(1000);
  std::uint32_t seed = 7;
  for (float& x : v) {
    // Unsigned arithmetic wraps modulo 2^32, and the fixed start value gives the same sequence on
    // each call, so runs format the same digits and their timings can be compared.
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 brings them to
    // between 0 and 1 before scaling.
    x = scale * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  }
  return v;
}

void run_map(benchmark::State& state, const Format& f, float scale) {
  const std::vector<float> v = field_values(scale);
  // The span does not own the values, so v has to outlive the timed loop.
  const Arg args[] = {std::span<const float>(v.data(), v.size())};
  std::string out;
  // Formatted once outside the timing, only to learn the byte count that is later multiplied by
  // the iterations.
  OutputUnit::format_records(f, args, out);
  OutputUnit unit;
  unit.open("/dev/null", quelm::recordio::Status::kUnknown);
  for (auto _ : state) unit.write(f, std::span<const Arg>(args));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BM_PressureMap(benchmark::State& s) {
  run_map(s, QFMT("(5X,20F6.0)"), 4000.0f);
}
void BM_SaturationMap(benchmark::State& s) {
  run_map(s, QFMT("(5X,20F6.3)"), 1.0f);
}
void BM_WideMap(benchmark::State& s) {
  run_map(s, QFMT("(1X,11F11.3)"), 500.0f);
}

void BM_SummaryRecord(benchmark::State& state) {
  const std::vector<float> v = field_values(1.0e5f);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // One item per descriptor: 12 for I5, v[0] for F10.2, v[1] to v[5] for 5E10.4.
    const Arg args[] = {12, v[0], v[1], v[2], v[3], v[4], v[5]};
    OutputUnit::format_records(QFMT("(1X,I5,F10.2,5E10.4)"), args, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_PressureMap);
BENCHMARK(BM_SaturationMap);
BENCHMARK(BM_WideMap);
BENCHMARK(BM_SummaryRecord);

}  // namespace

BENCHMARK_MAIN();
