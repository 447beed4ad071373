// hf_predict of the Lisbon - Moscow path (3900 km, 28 frequencies, March,
// SSN 80) on one thread, one benchmark per hour of day: the CPU time of the
// ray search, which is most of the call and varies with the ionosphere
// (the dawn E-F cusp makes the landing range jump); and the same call on
// every core.
#include <benchmark/benchmark.h>

#include <vector>

#include "predict.h"

namespace {

const hf::geo_point LISBON{38.72, -9.14}, MOSCOW{55.75, 37.62};

std::vector<double> frequencies() {
  std::vector<double> f;
  for (int i = 2; i < 30; ++i) f.push_back(i);
  return f;
}

void lisbon_moscow(benchmark::State& state) {
  const std::vector<double> f = frequencies();
  hf::predict_options o;
  o.threads = 1;
  const double hour = static_cast<double>(state.range(0));
  std::size_t modes = 0;
  for (auto _ : state) modes = hf::hf_predict(LISBON, MOSCOW, 3, hour, 80.0, f, o).modes.size();
  state.counters["modes"] = static_cast<double>(modes);
}
BENCHMARK(lisbon_moscow)->DenseRange(0, 23)->Iterations(1)->Unit(benchmark::kSecond);

// The same call on every core (wall time), at noon and at dawn.
void lisbon_moscow_every_core(benchmark::State& state) {
  const std::vector<double> f = frequencies();
  const double hour = static_cast<double>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(hf::hf_predict(LISBON, MOSCOW, 3, hour, 80.0, f).modes.size());
}
BENCHMARK(lisbon_moscow_every_core)->Arg(12)->Arg(6)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
