// Point-to-point HF links: the rays that land at a given ground range after n
// hops (the propagation modes), and the highest frequency of each hop count.
#pragma once

#include <vector>

#include "fan.h"

namespace pellac {

// Default scan of launch elevations: 0.5 to 89.5 degrees in 0.25 steps.
std::vector<double> default_link_elevations();

struct link_options {
  fan_options fan;                       // stepping, threads, max_hops, points
  std::vector<int> hops = {1, 2, 3};     // hop counts sought, each 1 .. fan.max_hops
  std::vector<double> elevations = default_link_elevations();  // increasing, degrees
  double tolerance = 1e-3;               // landing range within this of D, km; at least 1e-6
  bool muf = true;                       // false: skip the frequency search
  bool high_rays = true;                 // false: only low-ray modes are sought (and the MUF from them)
};

// 'low': the landing range falls as the elevation rises; 'high': it rises.
enum class ray_branch { low, high };
const char* branch_name(ray_branch branch);

struct link_mode {
  double frequency = 0.0;  // MHz
  int hops = 0;
  double elevation = 0.0;   // degrees
  double group_path = 0.0;  // at the landing, km
  double phase_path = 0.0;  // km
  double loss = 0.0;        // dB
  double apex = 0.0;        // highest height of the ray, km
  ray_branch ray = ray_branch::low;
  std::vector<double> ground_range;  // the points of the ray, km (empty if !points)
  std::vector<double> height;        // km
};

struct link_result {
  // Ordered by frequency (as listed), then hop count (as listed), then elevation.
  std::vector<link_mode> modes;
  // Per hop count: the highest frequency with a mode, refined by bisection to
  // 0.01 MHz towards the next listed frequency; NaN when no listed frequency
  // has a mode, the highest listed one when every listed one above it has.
  // Empty when options.muf is false.
  std::vector<double> muf;
};

// Every mode from start height hs (km) to ground range D (km) for each
// frequency (MHz) and hop count: a fan over the elevations, each sign change
// of (landing range of hop n) - D refined on elevation by a safeguarded
// secant search to the tolerance, the found elevation traced once more with
// points. Bad values throw std::invalid_argument naming the input and its
// limit (as trace_fan, elevations below 0 at any hs, and D outside (0, (nr - 1) dr], empty hops or hops
// outside 1..max_hops, fewer than 2 or unordered elevations, tolerance below
// 1e-6 km). `poll` as in trace_fan.
link_result find_link_modes(double hs, double distance, const std::vector<double>& frequencies,
                            const density_grid& grid, const link_options& options = {},
                            const radioprop::interrupt_poll& poll = {});

}  // namespace pellac
