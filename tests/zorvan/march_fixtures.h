// Small Zorvan problems shared by the propagator, marcher and driver tests.
#pragma once

#include <vector>

#include "environment.h"

namespace zorvan::testing {

// Terrain columns (range, height) with common ground constants.
struct terrain_point {
  double range;
  double height;
};

inline inputs problem(double tx_height, int polarisation, double frequency_mhz,
                      const std::vector<terrain_point>& points, double conductivity,
                      double permittivity, double roughness, std::vector<double> level_heights,
                      std::vector<double> level_values, double max_range, double max_height,
                      int nr, int nc) {
  inputs in;
  in.tx_height = tx_height;
  in.polarisation = polarisation;
  in.frequency_mhz = frequency_mhz;
  in.terrain_count = static_cast<int>(points.size());
  for (const terrain_point& p : points) {
    in.terrain.insert(in.terrain.end(), {p.range, p.height, conductivity, permittivity, roughness});
  }
  in.level_count = static_cast<int>(level_heights.size());
  in.level_heights = std::move(level_heights);
  in.level_values = std::move(level_values);
  in.max_range = max_range;
  in.max_height = max_height;
  in.range_count = nr;
  in.height_count = nc;
  return in;
}

// A standard atmosphere of 0.118 M-units per metre, with an evaporation duct
// of the given height.
inline inputs sea_path(double tx_height, double frequency_mhz, double duct, double max_range,
                       double max_height, int nr, int nc) {
  return problem(tx_height, 1, frequency_mhz, {{0, 0}, {max_range, 0}}, 4, 70, 0,
                 {duct, 1000}, {330, 448}, max_range, max_height, nr, nc);
}

}  // namespace zorvan::testing
