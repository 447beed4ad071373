// Whole Zorvan runs: (a) a flat sea with a 15 m evaporation duct at 3 GHz,
// (b) 100 km of hilly land at 1 GHz, 2000 terrain points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver.h"
#include "environment.h"
#include "march.h"

namespace {

// The terrain is a flat list of five numbers per point, so terrain_count = 2 goes with ten values.
// A point starts with its range and height, and the second one lies at 60000, the same as
// max_range.
zorvan::inputs sea_with_duct() {
  zorvan::inputs in;
  in.tx_height = 20;
  in.polarisation = 1;
  in.frequency_mhz = 3000;
  in.terrain_count = 2;
  in.terrain = {0, 0, 5, 80, 0, 60000, 0, 5, 80, 0};
  in.level_count = 4;
  in.level_heights = {15, 50, 200, 1000};
  in.level_values = {330, 335.9, 353.6, 448};
  in.max_range = 60000;
  in.max_height = 300;
  in.range_count = 200;
  in.height_count = 100;
  return in;
}

// g(x) = max(0, min(1, x / 5000) (150 + 80 sin(x / 7000) + 40 sin(x / 2300 + 1) + 20 sin(x / 900 + 2)))
zorvan::inputs hilly_land() {
  // Terrain and levels use the same layout as in sea_with_duct, but there are 2000 points and the
  // levels start at 0.
  zorvan::inputs in;
  in.tx_height = 30;
  in.polarisation = 2;
  in.frequency_mhz = 1000;
  in.terrain_count = 2000;
  for (int j = 0; j < in.terrain_count; ++j) {
    // Dividing by terrain_count - 1 puts the last of the 2000 points exactly at 100000, which is
    // max_range; the spacing is about 50.03 m.
    const double x = 100000.0 * j / (in.terrain_count - 1);
    // The ramp starts the ground at 0 and reaches full height at x = 5000. The sines take at most
    // 140 from 150, so from there on the ground stays between 10 and 290.
    const double g = std::max(0.0, std::min(1.0, x / 5000) *
                                       (150 + 80 * std::sin(x / 7000) + 40 * std::sin(x / 2300 + 1) +
                                        20 * std::sin(x / 900 + 2)));
    in.terrain.insert(in.terrain.end(), {x, g, 0.01, 15, 0.5});
  }
  in.level_count = 4;
  in.level_heights = {0, 50, 200, 1000};
  // These values rise by 0.118 per metre throughout: 5.9 over 50 m, 17.7 over 150 m and 94.4 over
  // 800 m.
  in.level_values = {330, 335.9, 353.6, 448};
  in.max_range = 100000;
  in.max_height = 1000;
  in.range_count = 300;
  in.height_count = 200;
  return in;
}

// The environment is built inside the timed loop, so its cost counts as part of the run.
void run(benchmark::State& state, const zorvan::inputs& in) {
  for (auto _ : state) {
    const zorvan::environment env = zorvan::build_environment(in);
    std::vector<double> grid = zorvan::loss_grid_driver(in, env);
    benchmark::DoNotOptimize(grid.data());
  }
}

// The march alone (most of a run), on state.range(0) threads (0: the
// default count), sized as the driver sizes it.
void march(benchmark::State& state, const zorvan::inputs& in) {
  // The environment and settings are made once before the loop, so only the march is timed.
  const zorvan::environment env = zorvan::build_environment(in);
  const zorvan::march_settings s = zorvan::settings_for(in, zorvan::size_march(in, env));
  const unsigned threads =
      state.range(0) > 0 ? static_cast<unsigned>(state.range(0)) : zorvan::default_march_threads();
  state.counters["threads"] = threads;
  for (auto _ : state) {
    // A new output for each iteration keeps a march from starting with the buffers of the one
    // before; allocating and freeing it is part of the time.
    zorvan::march_output out;
    zorvan::march_field(s, env, out, threads);
    benchmark::DoNotOptimize(out.field.data.data());
    // These counters are overwritten on each pass and end up describing the last march.
    state.counters["planes"] = out.plane_count;
    state.counters["Nz"] = out.sample_count;
  }
}

void BM_SeaWithDuct(benchmark::State& state) { run(state, sea_with_duct()); }
void BM_HillyLand(benchmark::State& state) { run(state, hilly_land()); }
// The march benchmarks read state.range(0), so their registrations must carry an Arg; the whole
// runs read none.
void BM_SeaWithDuctMarch(benchmark::State& state) { march(state, sea_with_duct()); }
void BM_HillyLandMarch(benchmark::State& state) { march(state, hilly_land()); }

// Real time is needed because the CPU time reported by default is that of the calling thread,
// which misses work done on other threads.
BENCHMARK(BM_SeaWithDuct)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_HillyLand)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SeaWithDuctMarch)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_HillyLandMarch)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// --dump DIR writes the grids of (a) and (b) as raw doubles (a.bin, b.bin);
// --compare DIR checks the present grids against them byte for byte.
int grids(const char* mode, const std::string& dir) {
  const std::pair<const char*, zorvan::inputs> runs[] = {{"a", sea_with_duct()}, {"b", hilly_land()}};
  int status = 0;
  for (const auto& [name, in] : runs) {
    const zorvan::environment env = zorvan::build_environment(in);
    const std::vector<double> grid = zorvan::loss_grid_driver(in, env);
    const std::string path = dir + "/" + name + ".bin";
    const char* bytes = reinterpret_cast<const char*>(grid.data());
    const std::size_t size = grid.size() * sizeof(double);
    if (std::strcmp(mode, "--dump") == 0) {
      std::ofstream(path, std::ios::binary).write(bytes, static_cast<std::streamsize>(size));
      std::printf("%s: %zu values written\n", path.c_str(), grid.size());
      continue;
    }
    // A file that can't be opened leaves ref empty, so the size test fails and the grid is
    // reported as DIFFERENT.
    std::ifstream f(path, std::ios::binary);
    const std::string ref((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The size test comes first and keeps memcmp within ref. Comparing bytes is stricter than
    // comparing values: 0.0 and -0.0 count as different.
    const bool same = ref.size() == size && std::memcmp(ref.data(), bytes, size) == 0;
    std::printf("%s: %s\n", name, same ? "identical" : "DIFFERENT");
    // A mismatch doesn't stop the loop, so both grids are reported, and the status becomes the
    // exit code.
    if (!same) status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // The two grid modes are handled before the benchmark library sees the arguments, and they run
  // no benchmarks. Any other command line goes on to the library.
  if (argc == 3 && (std::strcmp(argv[1], "--dump") == 0 || std::strcmp(argv[1], "--compare") == 0))
    return grids(argv[1], argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
