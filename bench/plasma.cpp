// Whole-grid timing of the plasma model: a 200-column x 300-row path at dh 2 km,
// dr 10 km (June noon, eastward from 45 N), and the straight formula for comparison.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "plasma_grid.h"

namespace {

plasma::grid_request typical_path() {
  plasma::grid_request q{};
  q.lon0 = 0;
  q.lat0 = 45;
  q.az = 90;
  q.r = 100;
  q.k = 3;
  q.month = 6;
  q.hour = 12;
  q.minute = 0;
  q.dr = 10;
  q.nr = 200;
  q.nh = 300;
  q.dh = 2;
  q.h0 = 0;
  return q;
}

void grid_200x300(benchmark::State& state) {
  const plasma::grid_request q = typical_path();
  std::vector<double> grid(static_cast<std::size_t>(q.nr) * q.nh);
  for (auto _ : state) {
    auto ws = std::make_unique<plasma::profile_workspace>();  // per call, as the entry does
    plasma::fill_plasma_grid(q, grid.data(), *ws);
    benchmark::DoNotOptimize(grid.data());
  }
}
BENCHMARK(grid_200x300)->Unit(benchmark::kMillisecond);

// Every shape at every model height (n = 750 to reach 1500 km), no cache.
void grid_200x300_plain(benchmark::State& state) {
  const plasma::grid_request q = typical_path();
  const int n = plasma::profile_heights(q.h0, q.dh, q.nh);
  std::vector<float> profile(plasma::MAX_PROFILE_POINTS);
  for (auto _ : state) {
    plasma::map_scratch maps;
    plasma::path_walker path(q.lon0, q.lat0, q.az);
    const plasma::date d = {q.month, plasma::FIXED_DAY_OF_MONTH, q.hour, q.minute};
    const plasma::activity a = {static_cast<float>(q.r), static_cast<float>(q.k)};
    for (int j = 1; j <= q.nr; ++j) {
      const plasma::path_point p = path.column(j, q.dr);
      plasma::column_profile_reference(p.phi, p.lambda, d, a, 0.0f, 2.0f, n, profile.data(), maps);
      benchmark::DoNotOptimize(profile.data());
    }
  }
}
BENCHMARK(grid_200x300_plain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
