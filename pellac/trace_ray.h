// Hop driver: one HF ray from the transmitter through the plasma grid, hop
// after hop, with specular reflection at the ground.
#pragma once

#include <cstdint>
#include <vector>

#include "constants.h"
#include "interpolate_plasma.h"
#include "interrupt_poll.h"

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
// `poll` is asked every few hundred steps; a stop request throws
// radioprop::interrupted.
ray_points trace_ray(double h_s, double e0, double f, double tolerance, double range_limit,
                     double angle_step, const density_grid& grid,
                     const radioprop::interrupt_poll& poll = {});

// How a trace steps. prescribed: the step control above (error on theta
// alone), contacts by linear interpolation of the last step. precise: the
// error of every component against absolute and relative bounds, steps of at
// most 4 dh in the ionosphere band, each contact found by redoing the last
// step to height 0, and interpolated densities that keep their slopes where
// an overshoot is clamped to 0; losses are always carried.
enum class stepping { precise, prescribed };

// Why a trace ended: the top of the grid, its far edge (range_limit), the
// last ground contact allowed, or its work bound (trace_settings::max_steps).
enum class ray_ending { top, edge, hops, steps };

// Work bound of a fan or link ray, in accepted integration steps: about a
// second of tracing. The most an honest ray was seen to need is 41,205
// (precise, 89 degrees at 6 MHz, June-noon grid of 2 x 10 km) and 232,121
// (precise, a ray trapped in a random 0-14 MHz grid of 0.5 km rows).
inline constexpr std::int64_t MAX_RAY_STEPS = 1000000;

// One ground contact and the hop that ends there.
struct hop_record {
  double ground_range = 0.0;  // km
  double group_path = 0.0;    // km
  double phase_path = 0.0;    // km (0 without losses)
  double loss = 0.0;          // dB (0 without losses)
  double apex_height = 0.0;   // highest height of the hop, km
  double apex_range = 0.0;    // ground range there, km
};

// Heights (km) between which the precise mode keeps its steps to 4 dh: the
// lowest and highest grid rows holding a non-zero value, widened by 3 rows
// and 10 km. Empty (low > high) for a grid of free space.
struct ionosphere_band {
  double low = 1.0;
  double high = 0.0;
  bool contains(double h) const { return h >= low && h <= high; }
};
ionosphere_band find_ionosphere_band(const density_grid& grid);

struct trace_settings {
  double h_s = 0.0;        // km
  double e0 = 0.0;         // degrees
  double f = 0.0;          // MHz; below 0 without losses (prescribed only)
  double range_limit = 0;  // km
  double tolerance = TRACE_TOLERANCE;  // prescribed step control, on theta
  double angle_step = ANGLE_STEP;      // degrees of turning that record a point
  int max_hops = MAX_HOPS;
  stepping mode = stepping::prescribed;
  bool record_points = true;  // false: no point columns, hop records only
  // Accepted steps after which the trace ends (ray_ending::steps) with what
  // it has recorded; 0: no bound beyond the ends above (Pellac's trace).
  std::int64_t max_steps = 0;
  ionosphere_band band;       // precise mode only; find_ionosphere_band(grid)
};

struct traced_ray {
  ray_points points;
  std::vector<hop_record> hops;
  ray_ending ending = ray_ending::hops;
};

// trace_ray with a choice of stepping, up to max_hops (1..MAX_HOPS) ground
// contacts, and a record of every hop. With stepping::prescribed, MAX_HOPS
// and points recorded, its points are those of trace_ray with
// TRACE_TOLERANCE and ANGLE_STEP, bit for bit.
traced_ray trace_hops(const trace_settings& settings, const density_grid& grid,
                      const radioprop::interrupt_poll& poll = {});

}  // namespace pellac
