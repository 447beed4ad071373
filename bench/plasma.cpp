// Whole-grid timing of the plasma model: a 200-column x 300-row path at dh 2 km,
// dr 10 km (June noon, eastward from 45 N), and the straight formula for comparison.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "plasma_grid.h"
#include "simd_exp.h"

namespace {

plasma::grid_request typical_path() {
  // lon0, lat0, az, R, K, month, hour, minute, dr, nr, nh, dh, h0
  return {0, 45, 90, 100, 3, 6, 12, 0, 10, 200, 300, 2, 0, {}};
}

// The entry's path: per-call workspace, eight heights at a time where the
// processor allows (argument 1) or one at a time (argument 0).
void grid_200x300(benchmark::State& state) {
  const plasma::grid_request q = typical_path();
  std::vector<double> grid(static_cast<std::size_t>(q.nr) * q.nh);
  for (auto _ : state) {
    auto ws = std::make_unique<plasma::profile_workspace>();
    ws->vectorised = state.range(0) != 0;
    plasma::fill_plasma_grid(q, grid.data(), *ws);
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetLabel(state.range(0) && plasma::have_vector_kernel() ? "vectorised" : "scalar");
}
BENCHMARK(grid_200x300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The model options: 0 none, 1 the CCIR foF2 maps, 2 the IGRF field (of
// 2010.5), 3 both, 4 the consistent profile, 7 all three.
void grid_200x300_options(benchmark::State& state) {
  plasma::grid_request q = typical_path();
  if (state.range(0) & 1) q.options.foF2_maps = plasma::foF2_map_set::ccir;
  if (state.range(0) & 2) {
    q.options.field = plasma::field_model::igrf;
    q.options.year = 2010.5;
  }
  if (state.range(0) & 4) q.options.profile = plasma::profile_shape::consistent;
  std::vector<double> grid(static_cast<std::size_t>(q.nr) * q.nh);
  for (auto _ : state) {
    auto ws = std::make_unique<plasma::profile_workspace>();
    plasma::fill_plasma_grid(q, grid.data(), *ws);
    benchmark::DoNotOptimize(grid.data());
  }
  const char* labels[] = {"defaults", "ccir", "igrf", "ccir+igrf", "consistent", "", "", "all"};
  state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(grid_200x300_options)->DenseRange(0, 4)->Arg(7)->Unit(benchmark::kMillisecond);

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
