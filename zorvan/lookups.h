// What the numerical routines ask of the environment: the terrain at a
// range, the ground on the curved Earth, the length of a path bounced off
// the ground, and the refractive index at a range and height.
#pragma once

#include <array>
#include <cstddef>

#include "environment.h"

namespace zorvan {

struct terrain_sample {
  double height;        // m, sea waves over the sea, no curvature drop
  double table_height;  // m, row 3 interpolated
  double slope;
  double roughness;     // m
  double impedance_re;
  double impedance_im;
};

struct sea_state {
  double height;
  double slope;
};

sea_state sea_surface(double x, const std::array<sea_wave, SEA_WAVE_COUNT>& waves);
terrain_sample terrain_at(double x, const environment& env);
double ground_height_at(double x, const environment& env);
double reflected_path_length(double xg, double xa, double ya, double xb, double yb,
                             const environment& env);
double refractive_index_at(double z, double x, const environment& env);

// Integer part of v (toward zero) limited to [lo, hi]; NaN gives lo. Used for
// every loop count and index that is computed from a double.
int truncate_count(double v, int lo, int hi);

// Terrain points the lookups use: the count in model_constants, never
// more than the table holds. Throws
// std::invalid_argument below 2 (a segment needs two points).
int terrain_points(const environment& env);

// Terrain segment holding a range: points lo and hi (1-based) and the weight e
// of point hi, so that a value interpolates as v_lo * (1 - e) + v_hi * e.
struct terrain_segment {
  int lo;
  int hi;
  double weight;
};

// The largest i in 1..M-1 with r_i - 1e-10 < x, or 0 when there is none.
// Ranges do not decrease, so the test holds for a prefix of the points and a
// binary search finds its end; segment i..i+1 is then the last one that can
// contain x.
int last_segment_start(double x, const terrain_table& t, int m);

// Segment of range x given i = last_segment_start(x): beyond the last point
// the last segment with weight 1; otherwise segment (i, i + 1) when it contains
// x (within 1e-10), the later segment winning at a jump; otherwise the default
// (1, 2) when pair_default, else point 1 alone, with weight 0.
terrain_segment segment_at(double x, int i, const terrain_table& t, int m, bool pair_default);

// last_segment_start(x) searched between hint_lo and hint_hi (0 <= hint_lo
// <= hint_hi <= M - 1) when the hint is right, which it checks; otherwise over
// all points. Same result either way.
int last_segment_start_near(double x, const terrain_table& t, int m, int hint_lo, int hint_hi);

// Both steps at once, O(log M).
terrain_segment find_segment(double x, const environment& env, bool pair_default);

// Segment search for ranges that do not decrease from call to call (a profile
// scan): the start index only moves forward, by galloping from a guess (the
// previous advance) then bisection, so a scan of n samples costs at most
// O(n log(M / n)) and about two probes per sample over evenly spaced terrain.
class segment_cursor {
 public:
  explicit segment_cursor(const environment& env);
  terrain_segment next(double x, bool pair_default);

 private:
  const terrain_table* t_;
  int m_;
  int i_ = 0;  // r_j - 1e-10 < x for every j <= i_ (1 <= j <= M - 1)
  int advance_ = 1;  // how far i_ moved last time

 public:
  int start() const { return i_; }  // last_segment_start of the latest range
};

// Heights below 1e-4 m at both ends of a segment mark the sea.
inline constexpr double SEA_LEVEL_LIMIT = 1e-4;  // m

// What refractive_index_at computes from the height alone: each profile's
// modified refractivity at z (after its own level search) and the duct
// logarithm ln((z + 0.00015) / 0.00015). Combining it with a range gives the
// same bits as refractive_index_at(z, x). Split this way the atmosphere has
// the two profiles of the path's ends (profile 1 at the antenna), which
// every range brackets; t interpolates between them.
inline constexpr int MAX_PROFILES = 2;
struct height_refractivity {
  std::array<double, MAX_PROFILES> m{};  // M-units, profile q at index q - 1
  double duct_log = 0;
};
// These three throw std::invalid_argument when the environment has more
// than MAX_PROFILES profiles.
height_refractivity refractivity_at_height(double z, const environment& env);
double refractive_index_from(const height_refractivity& h, double x, const environment& env);

// The range part of refractive_index_from: the weight t of profile 2 at x and
// the evaporation-duct term. index(h) combines it with a height part, so that
// refractivity_at_range(x).index(h) is refractive_index_from(h, x) to the bit.
inline constexpr double REFRACTIVITY_SCALE = 9.999999974752427e-07;  // n - 1 per M-unit
struct range_refractivity {
  double t = 0;
  double duct_scale = 0;  // duct height times 0.125 M-units per m per neper
  bool duct = false;      // duct height above 1e-6 m
  double index(const height_refractivity& h) const {
    const double m_a = h.m[0];
    double m = m_a + (h.m[1] - m_a) * t;
    if (duct) m = m - duct_scale * h.duct_log;
    return 1 + REFRACTIVITY_SCALE * m;
  }
};
range_refractivity refractivity_at_range(double x, const environment& env);

}  // namespace zorvan
