// Direct and ground-reflected ray fields over the terrain and the curved Earth.
#pragma once

#include <vector>

#include "environment.h"

namespace zorvan {

inline constexpr int MAX_SCAN_SAMPLES = 1201;

// Work tables of the profile scan; one per thread of work, reused between calls.
struct two_ray_workspace {
  std::vector<double> ground_slopes = std::vector<double>(MAX_SCAN_SAMPLES);
  std::vector<double> path_lengths = std::vector<double>(MAX_SCAN_SAMPLES);
  std::vector<double> running_max = std::vector<double>(MAX_SCAN_SAMPLES);
  std::vector<int> segment_starts = std::vector<int>(MAX_SCAN_SAMPLES);  // per sample
};

struct two_ray_result {
  complex direct;
  complex reflected;
  double reflection_y = 0;  // m, Cartesian image of the reflection point used
  double reflection_x = 0;
  double roughness_factor = 0;  // rho of the reflection (0 when no ray is formed)
};

// Direct and reflected field at B (range xb, height hb) from a unit source at
// A (range xa, height ha), per unit source amplitude. polarisation: 2 vertical,
// 0 no ground reflection (reflected = 1e-30), any other value horizontal.
// Both fields are 0 beyond the smooth-Earth horizon or when the terrain
// rises above the direct line; the reflected field is 0 when the reflected
// length has no interior minimum. Cost O(n log(M / n)) for n <= 1201 scan
// samples over M terrain points.

two_ray_result two_ray_field(double ha, double xa, double hb, double xb, double frequency_mhz,
                             int polarisation, const environment& env, two_ray_workspace& ws);

}  // namespace zorvan
