// Fans of HF rays: many launches through one plasma grid, one ray per task on
// the project's thread pool. Results do not depend on the thread count.
#pragma once

#include <vector>

#include "interpolate_plasma.h"
#include "interrupt_poll.h"
#include "threads.h"
#include "trace_ray.h"

namespace pellac {

struct fan_options {
  stepping mode = stepping::precise;
  unsigned threads = 0;  // 0: RADIOPROP_THREADS when set, else every core; at most radioprop::MOST_THREADS
  int max_hops = MAX_HOPS;  // 1 .. MAX_HOPS
  bool points = true;       // false: hop records only, empty point columns
};

// One ray of a fan: its launch, its sampled points (as Pellac's outputs 2-6),
// one record per ground contact and why it ended.
struct fan_ray {
  double elevation = 0.0;  // degrees
  double frequency = 0.0;  // MHz
  ray_points points;
  std::vector<hop_record> hops;
  ray_ending ending = ray_ending::hops;
};

// 'top', 'edge', 'hops' or 'steps'.
const char* ending_name(ray_ending ending);

// Rays from start height hs (km) at elevations (degrees) and frequencies
// (MHz): equal lengths, or one of them of length 1 and used for every ray.
// The grid's far edge, (nr - 1) dr, ends a ray, and so do MAX_RAY_STEPS
// accepted steps (ending 'steps', with the points recorded so far). Bad values throw
// std::invalid_argument naming the input and its limit: hs outside
// [0, grid top), elevations outside [-90, 90] or below 0 from hs = 0 (into
// the ground), frequencies not above 0,
// lengths that differ, max_hops outside 1..10, grid steps not above 0, a
// non-finite value (also in the grid). `poll` is
// asked on the calling thread between rays and every few hundred steps; a
// stop request stops every thread and throws radioprop::interrupted.
std::vector<fan_ray> trace_fan(double hs, const std::vector<double>& elevations,
                               const std::vector<double>& frequencies, const density_grid& grid,
                               const fan_options& options = {},
                               const radioprop::interrupt_poll& poll = {});

}  // namespace pellac
