// Speed of the ray tracer: one interpolation, and whole traces through a
// 300 x 200 daytime grid (dh 2 km, dr 10 km) from the ground to their end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "../tests/pellac/layer_grid.h"
#include "constants.h"
#include "interpolate_plasma.h"
#include "trace_ray.h"

namespace {

constexpr double DH = 2.0, DR = 10.0;
constexpr std::int32_t NR = 200, NH = 300;

std::vector<double> daytime_frequencies() {
  std::vector<double> g(static_cast<std::size_t>(NH) * NR);
  for (std::int32_t j = 0; j < NR; ++j)
    for (std::int32_t i = 0; i < NH; ++i)
      g[static_cast<std::size_t>(j) * NH + i] =
          pellac::testing::chapman_frequency(i * DH, pellac::testing::DAYTIME);
  return g;
}

pellac::density_grid daytime_grid() {
  return pellac::density_grid(daytime_frequencies(), pellac::grid_geometry{0.0, DH, DR, NR, NH});
}

void interpolate(benchmark::State& state) {
  const pellac::density_grid grid = daytime_grid();
  // Points spread over the grid, as a ray visits them.
  std::vector<std::pair<double, double>> points;
  std::uint32_t seed = 12345;
  for (int k = 0; k < 4096; ++k) {
    seed = seed * 1664525u + 1013904223u;
    const double x = (seed >> 8) * (1.0 / 16777216.0) * (NR - 1) * DR;
    seed = seed * 1664525u + 1013904223u;
    const double h = (seed >> 8) * (1.0 / 16777216.0) * (NH - 1) * DH;
    points.emplace_back(x, h);
  }
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& [x, h] = points[k++ & 4095];
    benchmark::DoNotOptimize(pellac::interpolate_plasma(x, h, grid));
  }
}
BENCHMARK(interpolate);

// Points along an arc through the layers, a small move each call, as the
// stages of an integration step visit them.
void interpolate_along_ray(benchmark::State& state) {
  const pellac::density_grid grid = daytime_grid();
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k < 4096; ++k) {
    const double x = 0.45 * k;
    points.emplace_back(x, 300.0 * std::sin(x / 1843.0 * 3.141592653589793));
  }
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& [x, h] = points[k++ & 4095];
    benchmark::DoNotOptimize(pellac::interpolate_plasma(x, h, grid));
  }
}
BENCHMARK(interpolate_along_ray);

// One trace as the entry runs it: the density grid made from the plasma
// frequencies, then the ray to its end.
void trace(benchmark::State& state, double elevation, double frequency) {
  const std::vector<double> frequencies = daytime_frequencies();
  pellac::ray_points ray;
  for (auto _ : state) {
    const pellac::density_grid grid(frequencies, pellac::grid_geometry{0.0, DH, DR, NR, NH});
    ray = pellac::trace_ray(0.0, elevation, frequency, pellac::TRACE_TOLERANCE, (NR - 1) * DR,
                            pellac::ANGLE_STEP, grid);
    benchmark::DoNotOptimize(ray.point_count);
  }
  const double steps = static_cast<double>(ray.steps);
  state.counters["points"] = ray.point_count;
  state.counters["steps"] = steps;
  state.counters["calls_per_step"] = static_cast<double>(ray.interpolation_requests) / steps;
  state.counters["evaluated_per_step"] = static_cast<double>(ray.interpolations) / steps;
}
BENCHMARK_CAPTURE(trace, f10MHz_15deg, 15.0, 10.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(trace, f12MHz_30deg, 30.0, 12.0)->Unit(benchmark::kMicrosecond);

// The trace alone, on a grid made once.
void trace_only(benchmark::State& state, double elevation, double frequency) {
  const pellac::density_grid grid = daytime_grid();
  for (auto _ : state)
    benchmark::DoNotOptimize(pellac::trace_ray(0.0, elevation, frequency, pellac::TRACE_TOLERANCE,
                                               (NR - 1) * DR, pellac::ANGLE_STEP, grid)
                                 .point_count);
}
BENCHMARK_CAPTURE(trace_only, f10MHz_15deg, 15.0, 10.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(trace_only, f12MHz_30deg, 30.0, 12.0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
