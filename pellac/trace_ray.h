// Hop driver: one HF ray from the transmitter through the plasma grid, hop
// after hop, with specular reflection at the ground.
#pragma once

#include <cstdint>
#include <vector>

#include "interpolate_plasma.h"

namespace pellac {

// The recorded points of one trace, per call. Row 1 is the start point; at
// most MAX_POINTS rows. Phase path and loss are 0 when tracing without losses.
struct ray_points {
  std::vector<double> group_path;    // km
  std::vector<double> phase_path;    // km
  std::vector<double> loss;          // spreading loss, dB
  std::vector<double> ground_range;  // km
  std::vector<double> height;        // km; exactly 0 at ground points
  std::int32_t point_count = 0;

  // Work done, for the benchmarks: accepted integration steps and the
  // interpolate_plasma calls asked for and actually evaluated.
  std::int64_t steps = 0;
  std::int64_t interpolation_requests = 0;
  std::int64_t interpolations = 0;
};

// Traces from start height h_s (km) at elevation e0 (degrees) with frequency f
// (MHz): f >= 0 also carries the phase path and the ray-tube variations for
// the loss, f < 0 traces |f| without them. A point is recorded above
// MIN_RECORD_HEIGHT each time the group path has grown by PATH_STEP or the
// direction has turned by more than angle_step (degrees) since the last one,
// and at every ground contact. Ends at the top of the grid
// ((h0 - 10) + (nh - 2) dh), at range_limit (km) or at the ground contact of
// hop MAX_HOPS. f = 0 or a start in overdense plasma gives NaN values.
ray_points trace_ray(double h_s, double e0, double f, double tolerance, double range_limit,
                     double angle_step, const density_grid& grid);

}  // namespace pellac
