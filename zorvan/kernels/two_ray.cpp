// Two-ray field over the terrain and the curved Earth.
#include "two_ray.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "numerics.h"
#include "units.h"

namespace zorvan {

namespace {

constexpr double SLOPE_OFFSET = 9.999999974752427e-07;  // m, keeps the ground slope finite
constexpr double GOLDEN_LOW = 0.381966031540415;
constexpr double GOLDEN_HIGH = 0.6180340051651001;     // single precision
constexpr int GOLDEN_ITERATIONS = 200;
constexpr double GOLDEN_WIDTH = 1e-15;                  // bracket in u below which the search stops
constexpr int MIN_SCAN_SAMPLES = 5;
constexpr double SCAN_SAMPLES_PER_PATH = 200;  // samples per terrain length
constexpr double NO_REFLECTION = 1e-30;
constexpr double SIXTY_PI_SQUARED = 592.1762640653615;
constexpr double RANGE_OFFSET = 1e-12;  // m, keeps atan2 off the vertical
constexpr double QUARTER_PI = 0.7853981633974483;  // rad in 45 degrees

struct point {
  double x;  // horizontal, m
  double y;  // vertical, m, origin on the datum at range 0
};

// Image of (range, height) in the frame whose Earth centre is at (0, -Re).
point cartesian(double range, double height) {
  return {(height + EARTH_RADIUS) * std::sin(range / EARTH_RADIUS),
          (height + EARTH_RADIUS) * std::cos(range / EARTH_RADIUS) - EARTH_RADIUS};
}

double distance(point p, point q) {
  const double dx = p.x - q.x;
  const double dy = p.y - q.y;
  return std::sqrt(dx * dx + dy * dy);
}

// No wave has any amplitude: the sea surface is the datum, height +0.
bool calm_sea(const environment& env) {
  for (const sea_wave& w : env.constants.sea_waves)
    if (w.amplitude != 0.0) return false;
  return true;
}

// Ground of the reflection search: terrain lowered by the curvature drop, or
// the sea surface (no drop) when both ends of the segment are sea.
double search_ground(double x, const terrain_segment& s, const environment& env, bool calm) {
  const double g_lo = env.terrain.height(s.lo);
  const double g_hi = env.terrain.height(s.hi);
  if (g_lo < SEA_LEVEL_LIMIT && g_hi < SEA_LEVEL_LIMIT)
    return calm ? 0.0 : sea_surface(x, env.constants.sea_waves).height;
  const double f = s.weight;
  return (1 - f) * g_lo + f * g_hi - x * x / (2 * EARTH_RADIUS);
}

// |PA - G| + |PB - G|, each the square root of its sum of squares.
double reflected_length(point pa, point pb, point g) {
  const double ay = pa.y - g.y, ax = pa.x - g.x, by = pb.y - g.y, bx = pb.x - g.x;
  return std::sqrt(ay * ay + ax * ax) + std::sqrt(by * by + bx * bx);
}

// Beyond the smooth-Earth radio horizon of both heights: nothing arrives.
bool beyond_horizon(double ha, double xa, double hb, double xb) {
  const double horizon = (std::acos(EARTH_RADIUS / (std::fabs(ha) + EARTH_RADIUS)) +
                          std::acos(EARTH_RADIUS / (std::fabs(hb) + EARTH_RADIUS))) *
                         EARTH_RADIUS;
  return horizon < std::fabs(xa - xb);
}

// The samples of the profile scan between the ranges of A and B.
struct scan_samples {
  int count;
  double step, start;  // m
};

// Integer part of |xa - xb| / (xl / 200), plus one, within [5, 1201].
scan_samples scan_samples_of(double xa, double xb, double xl) {
  const double span = std::fabs(xa - xb);
  const int ns = truncate_count(span / (xl / SCAN_SAMPLES_PER_PATH), MIN_SCAN_SAMPLES - 1,
                                MAX_SCAN_SAMPLES - 1) + 1;
  return {ns, span / (ns - 1), std::min(xa, xb)};
}

// The ground points of the scan, their terrain segments, their distances
// from A and the highest slope of the ground seen from A: these depend on A
// and the range of B only, and are kept in ws for the next call with the
// same ends. Then the reflected length through each point to B.
void scan_profile(const scan_samples& scan, double ha, double xa, double xb, point pa, point pb,
                  const environment& env, bool calm, two_ray_workspace& ws) {
  const int ns = scan.count;
  const std::size_t need = static_cast<std::size_t>(ns);
  for (auto* table : {&ws.path_lengths, &ws.ground_x, &ws.ground_y, &ws.source_distances})
    if (table->size() < need) table->resize(need);
  if (ws.segment_starts.size() < need) ws.segment_starts.resize(need);
  int* starts = ws.segment_starts.data();
  double* lengths = ws.path_lengths.data();
  double* gx = ws.ground_x.data();
  double* gy = ws.ground_y.data();
  double* from_a = ws.source_distances.data();
  const two_ray_workspace::scan_ends ends{&env, std::bit_cast<std::uint64_t>(ha),
                                          std::bit_cast<std::uint64_t>(xa),
                                          std::bit_cast<std::uint64_t>(xb)};
  if (!(ws.scanned == ends)) {
    ws.scanned = {};
    // The samples run in increasing range: one forward walk over the segments.
    segment_cursor cursor(env);
    double top = -1e20;
    for (int i = 0; i < ns; ++i) {
      const double x = scan.start + i * scan.step;
      const point g = cartesian(x, search_ground(x, cursor.next(x, true), env, calm));
      gx[i] = g.x;
      gy[i] = g.y;
      starts[i] = cursor.start();
      const double slope = (g.y - pa.y) / (std::fabs(pa.x - g.x) + SLOPE_OFFSET);
      from_a[i] = distance(pa, g);
      top = std::max(top, slope);
    }
    ws.highest_slope = top;
    ws.scanned = ends;
  }
  for (int i = 0; i < ns; ++i) lengths[i] = distance(pb, {gx[i], gy[i]}) + from_a[i];
}

// The scanned terrain rises above the direct line (the points more than
// 1 m apart horizontally).
bool obstructed(const two_ray_workspace& ws, point pa, point pb) {
  const double horizontal = std::fabs(pb.x - pa.x);
  return ws.highest_slope > (pb.y - pa.y) / horizontal && horizontal > 1;
}

// Bracket [lo, hi] of the reflection point as a fraction of the way
// A -> B, the segment starts that the search over it can need, and the
// reflection switch: 0 when the reflected length has no local minimum.
struct reflection_bracket {
  double lo, hi;
  int hint_lo, hint_hi;
  double reflect;
};

// The sample of the shortest reflected path that is a local minimum, and
// the bracket of two scan steps about it.
reflection_bracket bracket_reflection(const scan_samples& scan, double xa, double xb,
                                      const two_ray_workspace& ws, int m) {
  reflection_bracket out{0, 1, 0, m - 1, 1};
  const int ns = scan.count;
  const double* lengths = ws.path_lengths.data();
  double best = 1e20;
  int r = 0;  // 1-based sample, 0 for none
  for (int j = 2; j <= ns - 1; ++j) {
    const double here = lengths[j - 1];
    if (here <= best) {
      best = here;
      if (here < std::max(lengths[j - 2], lengths[j])) r = j;
    }
  }
  if (r == 0) out.reflect = 0;
  // xb == xa: every sample is one ground point; keep the whole of [0, 1].
  if (xb == xa) return out;
  const double step = scan.step;
  const double xr = scan.start + (r - 1) * step;
  const double u1 = (xr + step - xa) / (xb - xa);
  const double u2 = (xr - xa - step) / (xb - xa);
  out.lo = std::max(0.0, std::min(u1, u2));
  out.hi = std::min(1.0, std::max(u1, u2));
  if (r > 0) {  // [lo, hi] lies within samples r - 1 .. r + 1; keep a margin
    const int* starts = ws.segment_starts.data();
    out.hint_lo = starts[std::max(r - 3, 0)];
    out.hint_hi = starts[std::min(r + 1, ns - 1)];
  }
  return out;
}

// Golden-section search of the shortest reflected path over the bracket,
// down to the rounding of the path length: a coarser stop leaves a phase
// error that changes from one receiver height to the next. Returns the
// final lower end of the bracket.
// The range is monotonic in u, and so is the segment: a point within the
// bracket lies on a segment between those of its ends (the hints of the
// search, which checks them), and once the bracket is within one segment
// no search is left.
double shortest_reflection(const reflection_bracket& bracket, double xa, double xb, point pa, point pb,
                           const environment& env, int m, bool calm) {
  struct probe {
    double length;
    int segment;
  };
  auto length_at = [&](double u, int seg_a, int seg_b) {
    const double x = xa - (xa - xb) * u;
    const int i = last_segment_start_near(x, env.terrain, m, std::min(seg_a, seg_b), std::max(seg_a, seg_b));
    const point g = cartesian(x, search_ground(x, segment_at(x, i, env.terrain, m, true), env, calm));
    return probe{reflected_length(pa, pb, g), i};
  };
  double a = bracket.lo;
  double b = bracket.hi;
  int seg_a = bracket.hint_lo, seg_b = bracket.hint_hi;
  double c = a + GOLDEN_LOW * (b - a);
  double d = a + GOLDEN_HIGH * (b - a);
  probe pc = length_at(c, seg_a, seg_b);
  probe pd = length_at(d, seg_a, seg_b);
  // The re-used interior points may fall out of order near the end, which
  // inverts the bracket and ends the search too.
  for (int it = 0; it < GOLDEN_ITERATIONS && b - a > GOLDEN_WIDTH; ++it) {
    if (pc.length < pd.length) {
      b = d;
      seg_b = pd.segment;
      d = c;
      pd = pc;
      c = a + GOLDEN_LOW * (b - a);
      pc = length_at(c, seg_a, seg_b);
    } else {
      a = c;
      seg_a = pc.segment;
      c = d;
      pc = pd;
      d = a + GOLDEN_HIGH * (b - a);
      pd = length_at(d, seg_a, seg_b);
    }
  }
  return a;
}

// Plane-wave reflection coefficient of a ground of normalised surface
// impedance q at the grazing sine sg, times the roughness factor rho:
// eps = 1 / q^2, w = sqrt(eps - cos^2), vertical (eps sg - w) / (eps sg + w),
// horizontal (sg - w) / (sg + w).
complex fresnel_coefficient(bool vertical, complex q, double sg, double rho) {
  const complex eps = 1.0 / (q * q);
  const complex w = std::sqrt(eps - (1 - sg * sg));
  if (vertical) return rho * (eps * sg - w) / (eps * sg + w);
  return rho * (sg - w) / (sg + w);
}

}  // namespace

two_ray_result two_ray_field(double ha, double xa, double hb, double xb, double frequency_mhz,
                             int polarisation, const environment& env, two_ray_workspace& ws) {
  two_ray_result out{};
  if (beyond_horizon(ha, xa, hb, xb)) return out;
  const double k = carrier_at(frequency_mhz).k;
  const bool calm = calm_sea(env);
  const point pa = cartesian(xa, ha);
  const point pb = cartesian(xb, hb);
  const int m = terrain_points(env);

  // Without a terrain profile to scan (fewer than three points) the search
  // runs over the whole way and there is no obstruction test.
  reflection_bracket bracket{0, 1, 0, m - 1, 1};
  if (m >= 3) {
    const scan_samples scan = scan_samples_of(xa, xb, env.terrain.range(m));
    scan_profile(scan, ha, xa, xb, pa, pb, env, calm, ws);
    if (obstructed(ws, pa, pb)) return out;
    bracket = bracket_reflection(scan, xa, xb, ws, m);
  }
  const double xs = xa - (xa - xb) * shortest_reflection(bracket, xa, xb, pa, pb, env, m, calm);

  // Ground at the reflection point, sea waves included.
  const terrain_sample ground = terrain_at(xs, env);
  const point g = cartesian(xs, ground.height);
  out.reflection_y = g.y;
  out.reflection_x = g.x;

  const double dist = distance(pa, pb);
  const double r1 = distance(pa, g);
  const double r2 = distance(pb, g);
  const double s_len = r1 + r2;

  // Direct ray: -i 120 pi k exp(-i k d) / (4 pi d).
  const double kd = k * dist;
  out.direct = {-std::sin(kd) * k * ETA0 / (FOUR_PI * dist),
                -std::cos(kd) * k * ETA0 / (FOUR_PI * dist)};

  // Sine of the grazing angle from the angle AGB.
  const double dot = (pa.y - g.y) * (pb.y - g.y) + (pa.x - g.x) * (pb.x - g.x);
  const double sg = std::sqrt(std::fabs(dot / (r2 * r1) * 0.5 + 0.5));

  // Specular attenuation by the rms roughness.
  const double phase_spread = 2 * k * ground.roughness * sg;
  const double rho = roughness_factor(0.5 * (phase_spread * phase_spread));
  out.roughness_factor = rho;
  if (polarisation == 0) {
    out.reflected = {NO_REFLECTION, 0};
    return out;
  }

  const complex gamma =
      fresnel_coefficient(polarisation == 2, complex(ground.impedance_re, ground.impedance_im), sg, rho);
  const double divergence =
      std::fabs(s_len * sg / (s_len * sg + r1 * (s_len - r1) / EARTH_RADIUS));
  const double ks = k * (s_len - dist);
  const complex path = complex(std::cos(kd), -std::sin(kd)) *
                       complex(std::cos(ks), -std::sin(ks)) / (FOUR_PI * s_len);
  out.reflected = gamma * complex(0, -1) * (divergence * ETA0 * k * bracket.reflect) * path;
  return out;
}

double ray_amplitude(double lambda, double gain) {
  return lambda * std::sqrt(std::fabs(gain) / SIXTY_PI_SQUARED);
}

double zenith_angle(double dy, double dx) {
  const double a = 90 - std::atan2(dy, dx) * 45 / QUARTER_PI;
  return std::clamp(a, 0.0, 180.0);
}

complex antenna_field(double tx_height, double x, double z, double frequency_mhz,
                      int polarisation, const environment& env, two_ray_workspace& ws) {
  const double lambda = carrier_at(frequency_mhz).lambda;
  const two_ray_result r = two_ray_field(tx_height, 0, z, x, frequency_mhz, polarisation, env, ws);
  const double g_d = pattern_gain(zenith_angle(z - tx_height, x + RANGE_OFFSET), env);
  const double g_r = pattern_gain(zenith_angle(-(z + tx_height), x + RANGE_OFFSET), env);
  return ray_amplitude(lambda, g_d) * r.direct + ray_amplitude(lambda, g_r) * r.reflected;
}

}  // namespace zorvan
