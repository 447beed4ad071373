// Speed of rays in three dimensions beside the plane tracer's precise rays on
// the same ionosphere: a Chapman F layer (10 MHz at 300 km, scale 50 km) in
// the plane grid (dh 2 km, dr 10 km) and in a volume whose columns are alike
// (1 degree by 1 degree, dh 2 km). 1000 rays from 1 to 60 degrees at 9 MHz,
// one hop (up to about 3000 km), north-east from 30 N 0 E; without field and
// as ordinary waves in a centred dipole field, on one thread and on every
// core; with and without the neighbouring rays of the spreading loss.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/pellac/volume_fixtures.h"
#include "fan.h"
#include "trace_3d.h"

namespace {

constexpr int RAYS = 1000;
constexpr double DH = 2.0;
constexpr int NH = 301;

double layer(double, double, double h) { return fixtures::chapman_fp(10.0, 300.0, 50.0, h); }

const pellac::density_grid& plane() {
  static const pellac::density_grid g = [] {
    const int nr = 400;
    std::vector<double> v(static_cast<std::size_t>(NH * nr));
    for (int j = 0; j < nr; ++j)
      for (int i = 0; i < NH; ++i) v[static_cast<std::size_t>(i + j * NH)] = layer(0, 0, i * DH);
    return pellac::density_grid(v, {0.0, DH, 10.0, nr, NH});
  }();
  return g;
}

const pellac::volume_medium& volume() {
  static const pellac::volume_medium m(fixtures::formula_volume(
      fixtures::axis(20, 1, 51), fixtures::axis(-20, 1, 61), fixtures::axis(0, DH, NH), layer,
      fixtures::dipole{80.0, -70.0, 30000.0}));
  return m;
}

std::vector<double> elevations() {
  std::vector<double> e(RAYS);
  for (int i = 0; i < RAYS; ++i) e[static_cast<std::size_t>(i)] = 1.0 + 59.0 * i / (RAYS - 1);
  return e;
}

void plane_precise(benchmark::State& state) {
  pellac::fan_options o;
  o.max_hops = 1;
  o.threads = static_cast<unsigned>(state.range(0));
  o.points = false;
  const std::vector<double> e = elevations();
  for (auto _ : state) benchmark::DoNotOptimize(pellac::trace_fan(0.0, e, {9.0}, plane(), o).size());
  state.counters["rays"] = RAYS;
}
BENCHMARK(plane_precise)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): threads (0 every core), range(1): wave, range(2): spreading.
void rays_3d(benchmark::State& state) {
  pellac::options_3d o;
  o.max_hops = 1;
  o.threads = static_cast<unsigned>(state.range(0));
  o.wave = static_cast<pellac::wave_mode>(state.range(1));
  o.spreading = state.range(2) != 0;
  o.points = false;
  const std::vector<double> e = elevations();
  std::int64_t steps = 0;
  for (auto _ : state) {
    const auto rays = pellac::trace_fan_3d(30.0, 0.0, 0.0, e, {45.0}, {9.0}, volume(), o);
    steps = 0;
    for (const auto& r : rays) steps += r.steps;
  }
  state.counters["rays"] = RAYS;
  state.counters["steps_per_ray"] = static_cast<double>(steps) / RAYS;
}
BENCHMARK(rays_3d)
    ->ArgsProduct({{1, 0}, {static_cast<long>(pellac::wave_mode::none), static_cast<long>(pellac::wave_mode::ordinary)}, {0}})
    ->Args({0, static_cast<long>(pellac::wave_mode::ordinary), 1})
    ->ArgNames({"threads", "wave", "spreading"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
