// Speed of links in three dimensions beside the plane links on the same
// path: the June-noon model over Europe (1 degree, 2 km rows, the layer
// model's dipole), Paris to Warsaw (1370 km), 9 and 12 MHz, one and two
// hops. The plane link runs on the path's plane grid of the volume, as the
// 3-D search takes its starts; the 3-D links seek the O and X modes, without
// and with their MUFs, on one thread and on every core.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/pellac/volume_fixtures.h"
#include "link.h"
#include "link_3d.h"

namespace {

const pellac::volume_medium& volume() {
  static const pellac::volume_medium m(fixtures::june_noon(40, 60, -5, 30));
  return m;
}

const pellac::link_ends ENDS{48.9, 2.3, 0.0, 52.2, 21.0};
const std::vector<double> F = {9.0, 12.0};

void plane_link(benchmark::State& state) {
  pellac::link_3d_options probe;
  probe.muf = false;
  probe.hops = {1};
  probe.waves = {pellac::wave_mode::none};
  const pellac::link_3d_result path = pellac::find_link_modes_3d(ENDS, {9.0}, volume(), probe);
  const pellac::density_grid plane = pellac::path_plane(volume(), ENDS.tx_lat, ENDS.tx_lon, path.bearing, 20.0, 90);
  pellac::link_options o;
  o.hops = {1, 2};
  o.fan.max_hops = 2;
  o.fan.points = false;
  o.fan.threads = static_cast<unsigned>(state.range(0));
  o.muf = state.range(1) != 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(pellac::find_link_modes(0.0, path.distance, F, plane, o).modes.size());
}
BENCHMARK(plane_link)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): threads (0 every core), range(1): with the MUFs.
void link_3d(benchmark::State& state) {
  pellac::link_3d_options o;
  o.hops = {1, 2};
  o.points = false;
  o.threads = static_cast<unsigned>(state.range(0));
  o.muf = state.range(1) != 0;
  std::size_t modes = 0;
  for (auto _ : state) {
    modes = pellac::find_link_modes_3d(ENDS, F, volume(), o).modes.size();
    benchmark::DoNotOptimize(modes);
  }
  state.counters["modes"] = static_cast<double>(modes);
}
BENCHMARK(link_3d)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
