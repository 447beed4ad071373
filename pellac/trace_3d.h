// HF rays in three dimensions through a magnetised ionosphere: Haselgrove's
// equations in spherical coordinates over the spherical Earth, with the
// Appleton-Hartree index of the ordinary or extraordinary wave (or of a
// plasma without field), in steps of group path of an adaptive Dormand-Prince
// 5(4) pair; specular reflection at the ground, hop after hop.
#pragma once

#include <cstdint>
#include <vector>

#include "interrupt_poll.h"
#include "magnetoionic.h"
#include "volume_medium.h"

namespace pellac {

struct launch_3d {
  double lat = 0.0, lon = 0.0;  // degrees
  double height = 0.0;          // km
  double elevation = 0.0;       // degrees above the horizontal
  double bearing = 0.0;         // degrees clockwise from north
  double frequency = 0.0;       // MHz
};

struct options_3d {
  wave_mode wave = wave_mode::ordinary;
  int max_hops = 10;
  bool points = true;
  double point_spacing = 5.0;  // km of group path between recorded points; 0: every step
  bool spreading = true;       // the spreading loss from neighbouring rays (three rays a ray)
  double tolerance = 1.0;      // scales every bound of the step control
  std::int64_t max_steps = 1000000;
  unsigned threads = 0;        // fans: 0 the default count
};

// A recorded point: position, paths, absorption so far, and the wave normal
// (the refractive-index vector in the local up, south, east frame).
struct point_3d {
  double lat, lon, height;  // degrees, km
  double group, phase;      // km
  double absorption;        // dB
  double k[3];
};

struct hop_3d {
  double lat = 0, lon = 0;       // landing, degrees
  double ground_range = 0;       // great-circle distance from the origin, km
  double bearing = 0;            // of the ray's travel at the landing, degrees from north
  double elevation = 0;          // of the arriving ray above the horizontal, degrees
  double group = 0, phase = 0;   // from the launch, km
  double apex_height = 0, apex_lat = 0, apex_lon = 0;  // highest point of the hop
  double deviation = 0;          // from the launch great circle, km, positive to its right
  double absorption = 0;         // from the launch, dB
  double loss = 0;               // spreading loss, dB (NaN without neighbours)
  double axial_ratio = 0;        // minor / major of the landing polarisation, + right-handed about the ray
  double tilt = 0;               // major axis from the horizontal in the wave front, degrees
};

// top: above the volume; volume: out of its latitudes or longitudes (or
// within 0.1 degrees of a pole); hops: the last ground contact; steps: the
// work bound; evanescent: no such wave at the launch point; stalled: no step
// meets the error bounds (a singular point, such as k along the field where
// the two waves meet).
enum class ending_3d { top, volume, hops, steps, evanescent, stalled };
const char* ending_name(ending_3d e);

struct ray_3d {
  launch_3d launch;
  std::vector<point_3d> points;
  std::vector<hop_3d> hops;
  ending_3d ending = ending_3d::hops;
  std::int64_t steps = 0;
};

// One ray (the spreading loss is left NaN: it needs the neighbours).
ray_3d trace_ray_3d(const launch_3d& launch, const volume_medium& medium, const options_3d& options,
                    const radioprop::interrupt_poll& poll = {});

// A fan from one origin: elevations, bearings and frequencies of equal
// lengths or length 1 (used for every ray), traced on the thread pool, each
// ray (and its two neighbours for the spreading loss) its own task: results
// do not depend on the thread count. Bad input throws radioprop::option_error
// naming it; a stop request stops every thread and throws radioprop::interrupted.
std::vector<ray_3d> trace_fan_3d(double lat, double lon, double height, const std::vector<double>& elevations,
                                 const std::vector<double>& bearings, const std::vector<double>& frequencies,
                                 const volume_medium& medium, const options_3d& options,
                                 const radioprop::interrupt_poll& poll = {});

// The dispersion relation's residual k.k - n^2 at a recorded point of a ray
// of frequency f: zero along an exact ray.
double dispersion_residual(const point_3d& p, double f, wave_mode wave, const volume_medium& medium);

}  // namespace pellac
