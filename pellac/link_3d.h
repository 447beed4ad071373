// Point-to-point HF links in three dimensions: the rays of the ordinary and
// extraordinary waves (or of the plasma without field) that land on a
// receiver after n hops, launch elevation and bearing both sought, and the
// highest frequency of each hop count, wave and layer.
#pragma once

#include <limits>
#include <vector>

#include "interrupt_poll.h"
#include "link.h"
#include "trace_3d.h"

namespace pellac {

// "O", "X" or "none".
const char* wave_label(wave_mode wave);

struct link_3d_options {
  std::vector<wave_mode> waves = {wave_mode::ordinary, wave_mode::extraordinary};
  std::vector<int> hops = {1, 2, 3};  // hop counts sought, each 1 .. MAX_HOPS
  double tolerance = 1e-3;            // landing within this of the receiver, km; at least 1e-6
  bool muf = true;                    // false: skip the frequency search
  bool points = true;                 // the points of each mode's ray
  double point_spacing = 5.0;         // km of group path between recorded points; 0: every step
  unsigned threads = 0;               // 0: the default count
};

// The two ends: the transmitter (height km above the ground) and the
// receiver on the ground, latitudes and longitudes in degrees.
struct link_ends {
  double tx_lat = 0, tx_lon = 0, tx_height = 0;
  double rx_lat = 0, rx_lon = 0;
};

struct link_mode_3d {
  double frequency = 0;  // MHz
  wave_mode wave = wave_mode::ordinary;
  int hops = 0;
  double elevation = 0, bearing = 0;  // launch, degrees
  ray_branch ray = ray_branch::low;   // as in the plane: the landing range falls (low) or rises with elevation
  double miss = 0;                    // landing to receiver, km
  double apex = 0;                    // highest point over the hops, km
  hop_3d landing;                     // the n-th ground contact: arrival, paths, absorption, loss, polarisation
  std::vector<point_3d> points;       // empty without options.points
};

struct link_muf_3d {
  double frequency = std::numeric_limits<double>::quiet_NaN();  // MHz; NaN: none found
  double elevation = std::numeric_limits<double>::quiet_NaN();  // launch of the ray at the MUF, degrees
  double bearing = std::numeric_limits<double>::quiet_NaN();
  double group_path = std::numeric_limits<double>::quiet_NaN();  // km
  layer_name layer = layer_name::f;
  bool lower_bound = false;  // modes still exist at the highest frequency tried
};

struct hop_muf_3d {
  wave_mode wave = wave_mode::ordinary;
  int hops = 0;
  link_muf_3d e, f, all;  // per layer (apex of the ray at the skip distance below or above E_LAYER_TOP); the higher
};

struct link_3d_result {
  double distance = 0;  // great-circle ground range of the receiver, km
  double bearing = 0;   // of the great circle at the transmitter, degrees from north
  // Ordered by frequency (as listed), wave (as listed), hop count (as listed), elevation.
  std::vector<link_mode_3d> modes;
  // Per wave (as listed) and hop count (as listed); empty when options.muf is false.
  std::vector<hop_muf_3d> mufs;
};

// The plasma frequencies of the volume on the vertical plane of the great
// circle from (lat, lon) at `bearing` (degrees): the volume's height rows,
// columns every dr km from 0 to (nr - 1) dr. Outside the volume's latitudes
// and longitudes the medium's bounded extrapolation is taken.
density_grid path_plane(const volume_medium& medium, double lat, double lon, double bearing, double dr, int nr);

// Every mode from the transmitter to the receiver at each frequency (MHz),
// for each wave and hop count. The modes of the plane tracer without field
// on the path's plane (path_plane) at f, and for a magnetised wave also at f
// less half the gyrofrequency at the path's midpoint (the extraordinary
// wave reflects as if about fH / 2 lower), are the starts; from each, the
// launch elevation and bearing are refined by Newton's method on the
// landing's along- and cross-track offsets (a Jacobian of neighbouring rays,
// steps halved until the miss falls, the branch of the start kept, then
// bisection on elevation) until the landing lies within the tolerance of the
// receiver, or within 1 km for a ray next to a layer's penetration whose
// landing moves by 1e4 km a degree and more, faster than the integration
// resolves; a start that fails or
// converges onto a mode already found gives none. The MUF of each wave, hop
// count and layer is the frequency at which the least along-track landing
// range of the layer's rays (its skip distance, the bearing turned so that
// the skip ray lands on the path) equals D: from the plane's MUF of the
// layer, bracketed by steps of 0.1 MHz doubling, refined by regula falsi
// (Illinois) to 0.01 MHz and reported at the lower end of the bracket, where
// a mode exists. Each start and each MUF is a task on the pool: results do
// not depend on the thread count. Bad input throws radioprop::option_error
// naming it; a stop request throws radioprop::interrupted.
link_3d_result find_link_modes_3d(const link_ends& ends, const std::vector<double>& frequencies,
                                  const volume_medium& medium, const link_3d_options& options = {},
                                  const radioprop::interrupt_poll& poll = {});

}  // namespace pellac
