// Speed of rays in three dimensions beside the plane tracer's precise rays on
// the same ionosphere: a Chapman F layer (10 MHz at 300 km, scale 50 km) in
// the plane grid (dh 2 km, dr 10 km) and in a volume whose columns are alike
// (1 degree by 1 degree, dh 2 km). 1000 rays from 1 to 60 degrees at 9 MHz,
// one hop (up to about 3000 km), north-east from 30 N 0 E; without field and
// as ordinary waves in a centred dipole field, on one thread and on every
// core; with and without the neighbouring rays of the spreading loss. Also:
// the medium's splines for the volume, and the O fan on every core against
// one core in the same run (its speed-up). The media are built before the
// timed loops.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "../tests/pellac/volume_fixtures.h"
#include "fan.h"
#include "trace_3d.h"
#include "work_pool.h"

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

const plasma::ionosphere_volume& grid_values() {
  static const plasma::ionosphere_volume v = fixtures::formula_volume(
      fixtures::axis(20, 1, 51), fixtures::axis(-20, 1, 61), fixtures::axis(0, DH, NH), layer,
      fixtures::dipole{80.0, -70.0, 30000.0});
  return v;
}

const pellac::volume_medium& volume() {
  static const pellac::volume_medium m(grid_values());
  return m;
}

// The splines' coefficients of the 51 x 61 x 301 volume.
void medium_build(benchmark::State& state) {
  const plasma::ionosphere_volume& v = grid_values();
  for (auto _ : state) {
    const pellac::volume_medium m(v);
    benchmark::DoNotOptimize(m.top_km());
  }
}
BENCHMARK(medium_build)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  const pellac::density_grid& g = plane();
  for (auto _ : state) benchmark::DoNotOptimize(pellac::trace_fan(0.0, e, {9.0}, g, o).size());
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
  const pellac::volume_medium& medium = volume();
  std::int64_t steps = 0;
  for (auto _ : state) {
    const auto rays = pellac::trace_fan_3d(30.0, 0.0, 0.0, e, {45.0}, {9.0}, medium, o);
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

// The fan of O rays (no spreading loss) on one thread, then on every core
// (RADIOPROP_THREADS), each timed alone: the counters give both times and
// the speed-up, which an idle machine shows best.
void scaling_3d(benchmark::State& state) {
  pellac::options_3d o;
  o.max_hops = 1;
  o.spreading = false;
  o.points = false;
  const std::vector<double> e = elevations();
  const pellac::volume_medium& medium = volume();
  double one = 0.0, every = 0.0;
  const auto timed = [&](unsigned threads) {
    o.threads = threads;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pellac::trace_fan_3d(30.0, 0.0, 0.0, e, {45.0}, {9.0}, medium, o).size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    one += timed(1);
    every += timed(0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["one_core_s"] = one / n;
  state.counters["every_core_s"] = every / n;
  state.counters["threads"] = radioprop::work_pool::default_threads();
  state.counters["speedup"] = one / every;
}
BENCHMARK(scaling_3d)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
