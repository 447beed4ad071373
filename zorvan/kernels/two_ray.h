// Direct and ground-reflected ray fields over the terrain and the curved Earth.
// The reflected ray takes the plane-wave Fresnel coefficients of the ground
// at the grazing angle, the divergence of a spherical surface (Kerr,
// Propagation of Short Radio Waves, 1951, sec. 5.5) and the roughness factor
// of numerics.h; its reflection point minimises the path length (golden
// section, Kiefer 1953).
#pragma once

#include <cstdint>
#include <vector>

#include "environment.h"
#include "lookups.h"

namespace zorvan {

inline constexpr int MAX_SCAN_SAMPLES = 1201;

// Work tables of the profile scan; one per thread of work, reused between
// calls. The ground points of a scan and all that depends on them and on A
// alone are kept for the next call with the same A, the same range of B and
// the same environment (the receiver heights of one range plane): an
// environment must not change while a workspace that scanned it is in use.
struct two_ray_workspace {
  std::vector<double> path_lengths = std::vector<double>(MAX_SCAN_SAMPLES);
  std::vector<int> segment_starts = std::vector<int>(MAX_SCAN_SAMPLES);  // per sample
  std::vector<double> ground_x = std::vector<double>(MAX_SCAN_SAMPLES);  // m, Cartesian
  std::vector<double> ground_y = std::vector<double>(MAX_SCAN_SAMPLES);
  std::vector<double> source_distances = std::vector<double>(MAX_SCAN_SAMPLES);  // m, |A - G|
  double highest_slope = 0;  // of the ground seen from A, over the scan
  struct scan_ends {
    const environment* env = nullptr;
    std::uint64_t ha = 0, xa = 0, xb = 0;  // bits
    bool operator==(const scan_ends&) const = default;
  } scanned;  // env null: nothing kept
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

// Source amplitude of a ray leaving an antenna of power gain `gain`.
double ray_amplitude(double lambda, double gain);

// Angle from the zenith (degrees, within [0, 180]) of a ray that rises dy
// over the horizontal distance dx.
double zenith_angle(double dy, double dx);

// Field of the antenna at height tx_height over range 0 at (x, z): the two
// rays of two_ray_field, each weighted by the antenna amplitude of its
// departure angle (x is offset by 1e-12 m in the angles).
complex antenna_field(double tx_height, double x, double z, double frequency_mhz,
                      int polarisation, const environment& env, two_ray_workspace& ws);

}  // namespace zorvan
