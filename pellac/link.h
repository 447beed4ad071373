// Point-to-point HF links: the rays that land at a given ground range after n
// hops (the propagation modes), and the highest frequency of each hop count.
#pragma once

#include <limits>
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

// A ray turning below this height (km) was reflected by the E layer.
inline constexpr double E_LAYER_TOP = 130.0;
enum class layer_name { e, f };
const char* layer_label(layer_name layer);  // "E", "F"

// The MUF of one layer (or of all) for one hop count: the frequency at which
// the smallest landing range of n hops reaches D, and the ray there (where
// the low and the high ray meet).
struct link_muf {
  double frequency = std::numeric_limits<double>::quiet_NaN();  // MHz; NaN: no mode below the probes' top
  double elevation = std::numeric_limits<double>::quiet_NaN();  // degrees
  double group_path = std::numeric_limits<double>::quiet_NaN();  // km
  layer_name layer = layer_name::f;
  bool lower_bound = false;  // the highest probe still has a mode: the MUF lies above
};

struct hop_muf {
  int hops = 0;
  link_muf e, f;   // per layer, told apart by the apex of the ray at the skip distance
  link_muf all;    // the higher of the two
};

struct link_result {
  // Ordered by frequency (as listed), then hop count (as listed), then elevation.
  std::vector<link_mode> modes;
  // Per hop count (as listed) the MUF of all layers, mufs[k].all.frequency.
  // Empty when options.muf is false.
  std::vector<double> muf;
  std::vector<hop_muf> mufs;
};

// Frequencies that bracket the MUF search (MHz): a ladder of ratio 1.5 from
// 1 MHz to the first rung above six times the grid's highest plasma
// frequency, or its highest below E_LAYER_TOP for the E layer (no ray from
// the ground meets a layer at more than about 80 degrees of incidence),
// whatever frequencies are listed.
std::vector<double> muf_probes(const density_grid& grid, bool e_layer_only);

// Every mode from start height hs (km) to ground range D (km) for each
// frequency (MHz) and hop count. A fan over the elevations gives the landing
// range of each hop count; every sign change of (landing range) - D, and on
// either side of every local minimum of the landing range (each layer's
// skip distance, also one that a penetration edge cuts short) whose refined
// value lies below D, and either side of every penetration edge between two
// scanned rays that land short (a change of the layers the hops turn in),
// a root is refined on elevation by a safeguarded secant
// search to the tolerance, and the found elevation is traced once more with
// points. A repeated frequency gets the same modes again. The MUF of each
// hop count and layer is the highest frequency at which the smallest landing
// range (the least of the layer's local minima) equals D: bracketed by the
// highest probe with such a mode and the next probe, refined by a
// bracketing solver (Illinois) to 0.01 MHz and reported at the lower end of
// the final bracket, with the ray there. It depends on the grid alone, not
// on the listed frequencies. Where a layer's nose is hidden at some
// frequencies and not others, the MUF is the highest root. Bad values throw std::invalid_argument naming the input and its
// limit (as trace_fan, elevations below 0 at any hs, and D outside (0, (nr - 1) dr], empty hops or hops
// outside 1..max_hops, fewer than 2 or unordered elevations, tolerance below
// 1e-6 km). `poll` as in trace_fan.
link_result find_link_modes(double hs, double distance, const std::vector<double>& frequencies,
                            const density_grid& grid, const link_options& options = {},
                            const radioprop::interrupt_poll& poll = {});

}  // namespace pellac
