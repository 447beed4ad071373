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
};

struct two_ray_result {
  complex direct;
  complex reflected;
  double reflection_y = 0;
  double reflection_x = 0;
};

two_ray_result two_ray_field(double ha, double xa, double hb, double xb, double frequency_mhz,
                             int polarisation, const environment& env, two_ray_workspace& ws);

}  // namespace zorvan
