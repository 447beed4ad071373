// Analytic plasma-frequency grids for the ray-tracer tests and benchmarks.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "interpolate_plasma.h"

namespace pellac::testing {

struct chapman_layer {
  double fo;     // critical frequency, MHz
  double hm;     // peak height, km
  double scale;  // scale height, km
};

// Plasma frequency (MHz) of a sum of alpha-Chapman layers at height h (km).
inline double chapman_frequency(double h, const std::vector<chapman_layer>& layers) {
  double fp2 = 0.0;
  for (const chapman_layer& l : layers) {
    const double z = (h - l.hm) / l.scale;
    fp2 += l.fo * l.fo * std::exp(1.0 - z - std::exp(-z));
  }
  return std::sqrt(fp2);
}

// Daytime E and F2 layers, foF2 8 MHz at 280 km.
inline const std::vector<chapman_layer> DAYTIME = {{3.2, 110.0, 10.0}, {8.0, 280.0, 50.0}};

// nh x nr grid, base 0, whose every column is the given layers.
inline density_grid layered_grid(const std::vector<chapman_layer>& layers, double dh, double dr,
                                 std::int32_t nr, std::int32_t nh) {
  std::vector<double> g(static_cast<std::size_t>(nh) * static_cast<std::size_t>(nr));
  for (std::int32_t j = 0; j < nr; ++j)
    for (std::int32_t i = 0; i < nh; ++i)
      g[static_cast<std::size_t>(j) * static_cast<std::size_t>(nh) + static_cast<std::size_t>(i)] =
          chapman_frequency(i * dh, layers);
  return density_grid(std::move(g), grid_geometry{0.0, dh, dr, nr, nh});
}

// Grid of one plasma frequency everywhere (0 is free space).
inline density_grid uniform_grid(double fp, double dh, double dr, std::int32_t nr, std::int32_t nh) {
  return density_grid(std::vector<double>(static_cast<std::size_t>(nh) * static_cast<std::size_t>(nr), fp),
                      grid_geometry{0.0, dh, dr, nr, nh});
}

}  // namespace pellac::testing
