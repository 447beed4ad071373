// hf_predict of the Lisbon - Moscow path (3900 km, 28 frequencies, March,
// SSN 80) on one thread, one benchmark per hour of day: the CPU time of the
// ray search, which is most of the call and varies with the ionosphere
// (the dawn E-F cusp makes the landing range jump).
#include <benchmark/benchmark.h>

#include <vector>

#include "predict.h"

namespace {

const hf::geo_point LISBON{38.72, -9.14}, MOSCOW{55.75, 37.62};

void lisbon_moscow(benchmark::State& state) {
  std::vector<double> f;
  for (int i = 2; i < 30; ++i) f.push_back(i);
  hf::predict_options o;
  o.threads = 1;
  const double hour = static_cast<double>(state.range(0));
  std::size_t modes = 0;
  for (auto _ : state) modes = hf::hf_predict(LISBON, MOSCOW, 3, hour, 80.0, f, o).modes.size();
  state.counters["modes"] = static_cast<double>(modes);
}
BENCHMARK(lisbon_moscow)->DenseRange(0, 23)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
