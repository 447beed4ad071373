// The environment of a Zorvan call: terrain, refractivity profiles, antenna
// pattern and the module-wide constants, built once and then read through
// the lookups (lookups.h); the checks of the inputs it is built from are in
// environment_checks.h. Lengths in metres, all arithmetic in double.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "units.h"

namespace zorvan {

// The lookups are kept general over what a call cannot set: a spectrum of
// sea waves (calm here), several refractivity profiles along the path (two
// identical ones here) and an antenna pattern table (isotropic here).
inline constexpr int SEA_WAVE_COUNT = 32;

struct sea_wave {
  double amplitude = 0;   // m
  double wavelength = 0;  // m
  double phase = 0;       // rad
};

// Counts the lookups read, at most what the tables hold.
struct model_constants {
  int terrain_count = 0;
  int profile_count = 0;
  int level_count = 0;
  int pattern_count = 0;
  std::array<sea_wave, SEA_WAVE_COUNT> sea_waves{};
};

// The terrain points, M columns of TERRAIN_ROWS values, column-major;
// point j (1-based) is read through the named fields (or by row number,
// 1 range ... 6 roughness, where a loop runs over the rows).
inline constexpr int TERRAIN_ROWS = 6;
struct terrain_table {
  int count = 0;
  std::vector<double> data;
  double operator()(int row, int point) const { return data[idx(row, point)]; }
  double& operator()(int row, int point) { return data[idx(row, point)]; }

  // m from the antenna
  double range(int point) const { return data[idx(1, point)]; }
  double& range(int point) { return data[idx(1, point)]; }
  // m
  double height(int point) const { return data[idx(2, point)]; }
  double& height(int point) { return data[idx(2, point)]; }
  // m, the tabulated height the propagator indexes the ground by
  double table_height(int point) const { return data[idx(3, point)]; }
  double& table_height(int point) { return data[idx(3, point)]; }
  // normalised surface impedance 1 / n of the ground
  double impedance_re(int point) const { return data[idx(4, point)]; }
  double& impedance_re(int point) { return data[idx(4, point)]; }
  double impedance_im(int point) const { return data[idx(5, point)]; }
  double& impedance_im(int point) { return data[idx(5, point)]; }
  // m, rms height
  double roughness(int point) const { return data[idx(6, point)]; }
  double& roughness(int point) { return data[idx(6, point)]; }

 private:
  static std::size_t idx(int row, int point) {
    return static_cast<std::size_t>(point - 1) * TERRAIN_ROWS + static_cast<std::size_t>(row - 1);
  }
};

// P x K refractivity profiles, column-major, 1-based accessors; `ranges` has P values.
struct refractivity {
  int profiles = 0;  // P
  int levels = 0;    // K
  std::vector<double> values;   // modified refractivity, M-units
  std::vector<double> heights;  // column 1: evaporation-duct height; columns 2..K: level heights
  std::vector<double> ranges;
  double value(int p, int k) const { return values[idx(p, k)]; }
  double height(int p, int k) const { return heights[idx(p, k)]; }
  double range(int p) const { return ranges[static_cast<std::size_t>(p - 1)]; }

 private:
  std::size_t idx(int p, int k) const {
    return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(profiles) +
           static_cast<std::size_t>(p - 1);
  }
};

// Everything the lookups and kernels read; built once per call, then read-only.
struct environment {
  terrain_table terrain;
  refractivity refr;
  model_constants constants;
  std::vector<double> pattern_gains;  // pattern_count entries, 0..180 degrees
};

// The twelve inputs of a Zorvan call, as the entry reads them.
struct inputs {
  double tx_height = 0;      // m
  int polarisation = 0;      // 1 horizontal, 2 vertical (0: no ground reflection in two_ray_field)
  double frequency_mhz = 0;  // MHz
  int terrain_count = 0;     // M
  std::vector<double> terrain;  // 5 x M: range, height, conductivity, permittivity, roughness
  int level_count = 0;       // K
  std::vector<double> level_heights;  // K values, entry 1 the evaporation-duct height
  std::vector<double> level_values;   // K values, M-units
  double max_range = 0;      // m
  double max_height = 0;     // m
  int range_count = 0;       // Nr
  int height_count = 0;      // Nc
};

// Builds terrain_table, the two identical refractivity profiles, zeroed sea
// waves, an isotropic pattern (pattern_count 0) and model_constants.
environment build_environment(const inputs& in);

}  // namespace zorvan
