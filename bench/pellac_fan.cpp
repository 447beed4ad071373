// Speed of fans and links through the 300 x 200 daytime grid of the Pellac
// benchmark (dh 2 km, dr 10 km): 1000 rays from 1 to 90 degrees at 10 MHz,
// through Pellac's core one by one and as fans of both steppings on 1 thread
// and on every core; the link of a 1500 km path over 2 to 30 MHz (hops 1
// and 2) on every core and on 1 thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "../tests/pellac/layer_grid.h"
#include "../tests/pellac/qp_layer.h"
#include "constants.h"
#include "fan.h"
#include "link.h"
#include "trace_ray.h"
#include "work_pool.h"

namespace {

constexpr double DH = 2.0, DR = 10.0;
constexpr std::int32_t NR = 200, NH = 300;
constexpr int RAYS = 1000;

const pellac::density_grid& grid() {
  static const pellac::density_grid g = pellac::testing::layered_grid(pellac::testing::DAYTIME, DH, DR, NR, NH);
  return g;
}

// A quasi-parabolic F layer (8 MHz at 300 km, 100 km thick) on the same
// grid: free space below 200 km, so the precise mode's 4 dh limit holds in
// the layer only.
const pellac::density_grid& qp_grid() {
  static const pellac::density_grid g = pellac::testing::qp_grid({8.0, 300.0, 100.0}, DH, DR, NR, NH);
  return g;
}

std::vector<double> elevations() {
  std::vector<double> e(RAYS);
  for (int i = 0; i < RAYS; ++i) e[i] = 1.0 + 89.0 * i / (RAYS - 1);
  return e;
}

void pellac_core_rays(benchmark::State& state, const pellac::density_grid& (*g)()) {
  const std::vector<double> e = elevations();
  for (auto _ : state)
    for (double el : e)
      benchmark::DoNotOptimize(pellac::trace_ray(0.0, el, 10.0, pellac::TRACE_TOLERANCE, (NR - 1) * DR,
                                                 pellac::ANGLE_STEP, g())
                                   .point_count);
  state.counters["rays"] = RAYS;
}
BENCHMARK_CAPTURE(pellac_core_rays, daytime, grid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(pellac_core_rays, qp, qp_grid)->Unit(benchmark::kMillisecond)->UseRealTime();

// threads 0: every core.
void fan(benchmark::State& state, pellac::stepping mode, const pellac::density_grid& (*g)()) {
  const std::vector<double> e = elevations();
  pellac::fan_options o;
  o.mode = mode;
  o.threads = static_cast<unsigned>(state.range(0));
  std::int64_t steps = 0;
  for (auto _ : state) {
    steps = 0;
    for (const pellac::fan_ray& r : pellac::trace_fan(0.0, e, {10.0}, g(), o)) steps += r.points.steps;
  }
  state.counters["threads"] = o.threads > 0 ? o.threads : radioprop::work_pool::default_threads();
  state.counters["steps_per_ray"] = static_cast<double>(steps) / RAYS;
}
BENCHMARK_CAPTURE(fan, prescribed, pellac::stepping::prescribed, grid)
    ->Arg(1)->Arg(6)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(fan, precise, pellac::stepping::precise, grid)
    ->Arg(1)->Arg(6)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(fan, qp_prescribed, pellac::stepping::prescribed, qp_grid)
    ->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(fan, qp_precise, pellac::stepping::precise, qp_grid)
    ->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void link(benchmark::State& state) {
  std::vector<double> f;
  for (int k = 0; k <= 280; ++k) f.push_back(2.0 + 0.1 * k);
  pellac::link_options o;
  o.hops = {1, 2};
  o.fan.threads = static_cast<unsigned>(state.range(0));
  std::size_t modes = 0;
  for (auto _ : state) modes = pellac::find_link_modes(0.0, 1500.0, f, grid(), o).modes.size();
  state.counters["modes"] = static_cast<double>(modes);
  state.counters["threads"] = o.fan.threads > 0 ? o.fan.threads : radioprop::work_pool::default_threads();
}
BENCHMARK(link)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
