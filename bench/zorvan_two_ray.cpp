// Cost of one two-ray field evaluation on a 100 km land path as the terrain
// gets finer: the profile scan walks the segments once, so M = 10000 should
// cost little more than M = 100.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kernels/two_ray.h"

namespace {

zorvan::environment hilly_path(int points) {
  zorvan::inputs in;
  in.frequency_mhz = 1000;
  in.terrain_count = points;
  const double length = 100000;  // m
  for (int j = 0; j < points; ++j) {
    const double x = length * j / (points - 1);
    const double g = 20 + 15 * std::sin(x / 7000) + 8 * std::sin(x / 2300 + 1);
    in.terrain.insert(in.terrain.end(), {x, g, 0.01, 15, 0.5});
  }
  in.level_count = 4;
  in.level_heights = {0, 50, 200, 1000};
  in.level_values = {330, 335.9, 353.6, 448};
  return zorvan::build_environment(in);
}

void two_ray_per_call(benchmark::State& state) {
  const zorvan::environment env = hilly_path(static_cast<int>(state.range(0)));
  zorvan::two_ray_workspace ws;
  // Receivers along the path, all in sight of the 100 m transmitter.
  constexpr int receivers = 16;
  int i = 0;
  for (auto _ : state) {
    const double x = 100000.0 * (i % receivers + 1) / receivers;
    const double z = 300 + 500 * (i % receivers) / receivers;
    benchmark::DoNotOptimize(zorvan::two_ray_field(100, 0, z, x, 1000, 1, env, ws));
    ++i;
  }
}
BENCHMARK(two_ray_per_call)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
