// Two-ray field over the terrain and the curved Earth.
#include "two_ray.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "numerics.h"

namespace zorvan {

namespace {

constexpr double ETA0 = 376.99111843077515;  // ohm, 120 pi
constexpr double FOUR_PI = 12.566370614359172;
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

}  // namespace

two_ray_result two_ray_field(double ha, double xa, double hb, double xb, double frequency_mhz,
                             int polarisation, const environment& env, two_ray_workspace& ws) {
  two_ray_result out{};
  const carrier wave = carrier_at(frequency_mhz);
  const double k = wave.k;

  // Beyond the smooth-Earth radio horizon of both heights: nothing arrives.
  const double horizon = (std::acos(EARTH_RADIUS / (std::fabs(ha) + EARTH_RADIUS)) +
                          std::acos(EARTH_RADIUS / (std::fabs(hb) + EARTH_RADIUS))) *
                         EARTH_RADIUS;
  if (horizon < std::fabs(xa - xb)) return out;

  const bool calm = calm_sea(env);
  const point pa = cartesian(xa, ha);
  const point pb = cartesian(xb, hb);
  const int m = terrain_points(env);
  const double xl = env.terrain.range(m);
  double reflect = 1;

  // Bracket [lo, hi] of the reflection point as a fraction of the way A -> B,
  // and the segment starts that the search over it can need.
  double lo = 0;
  double hi = 1;
  int hint_lo = 0;
  int hint_hi = m - 1;
  if (m >= 3) {
    const double span = std::fabs(xa - xb);
    // Integer part of the quotient, plus one, within [5, 1201].
    const int ns = truncate_count(span / (xl / SCAN_SAMPLES_PER_PATH), MIN_SCAN_SAMPLES - 1,
                                  MAX_SCAN_SAMPLES - 1) + 1;
    const double step = span / (ns - 1);
    const double start = std::min(xa, xb);
    const std::size_t need = static_cast<std::size_t>(ns);
    for (auto* table : {&ws.path_lengths, &ws.ground_x, &ws.ground_y, &ws.source_distances})
      if (table->size() < need) table->resize(need);
    if (ws.segment_starts.size() < need) ws.segment_starts.resize(need);
    int* starts = ws.segment_starts.data();
    double* lengths = ws.path_lengths.data();
    double* gx = ws.ground_x.data();
    double* gy = ws.ground_y.data();
    double* from_a = ws.source_distances.data();

    // The ground points, their distances from A and the highest slope seen
    // from A so far depend on A and the range of B only.
    const two_ray_workspace::scan_ends ends{&env, std::bit_cast<std::uint64_t>(ha),
                                            std::bit_cast<std::uint64_t>(xa),
                                            std::bit_cast<std::uint64_t>(xb)};
    if (!(ws.scanned == ends)) {
      ws.scanned = {};
      // The samples run in increasing range: one forward walk over the segments.
      segment_cursor cursor(env);
      double top = -1e20;
      for (int i = 0; i < ns; ++i) {
        const double x = start + i * step;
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

    // The terrain rises above the direct line: the path is obstructed.
    const double horizontal = std::fabs(pb.x - pa.x);
    if (ws.highest_slope > (pb.y - pa.y) / horizontal && horizontal > 1) return out;

    // Sample of the shortest reflected path that is a local minimum.
    double best = 1e20;
    int r = 0;  // 1-based sample, 0 for none
    for (int j = 2; j <= ns - 1; ++j) {
      const double here = lengths[j - 1];
      if (here <= best) {
        best = here;
        if (here < std::max(lengths[j - 2], lengths[j])) r = j;
      }
    }
    if (r == 0) reflect = 0;

    if (xb != xa) {
      const double xr = start + (r - 1) * step;
      const double u1 = (xr + step - xa) / (xb - xa);
      const double u2 = (xr - xa - step) / (xb - xa);
      lo = std::max(0.0, std::min(u1, u2));
      hi = std::min(1.0, std::max(u1, u2));
      if (r > 0) {  // [lo, hi] lies within samples r - 1 .. r + 1; keep a margin
        hint_lo = starts[std::max(r - 3, 0)];
        hint_hi = starts[std::min(r + 1, ns - 1)];
      }
    }
    // xb == xa: every sample is one ground point; keep the whole of [0, 1].
  }

  // Golden-section search of the shortest reflected path over [lo, hi],
  // down to the rounding of the path length: a coarser stop leaves a phase
  // error that changes from one receiver height to the next.
  // The range is monotonic in u, and so is the segment: a point within the
  // bracket lies on a segment between those of its ends (the hints of the
  // search, which checks them), and once the bracket is within one segment
  // no search is left.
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
  double a = lo;
  double b = hi;
  int seg_a = hint_lo, seg_b = hint_hi;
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
  const double xs = xa - (xa - xb) * a;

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

  const complex q(ground.impedance_re, ground.impedance_im);
  const complex eps = 1.0 / (q * q);
  const complex w = std::sqrt(eps - (1 - sg * sg));
  const double divergence =
      std::fabs(s_len * sg / (s_len * sg + r1 * (s_len - r1) / EARTH_RADIUS));
  const double ks = k * (s_len - dist);
  const complex path = complex(std::cos(kd), -std::sin(kd)) *
                       complex(std::cos(ks), -std::sin(ks)) / (FOUR_PI * s_len);

  complex gamma;
  if (polarisation == 2) {
    gamma = rho * (eps * sg - w) / (eps * sg + w);
  } else if (polarisation == 0) {
    out.reflected = {NO_REFLECTION, 0};
    return out;
  } else {
    gamma = rho * (sg - w) / (sg + w);
  }
  out.reflected = gamma * complex(0, -1) * (divergence * ETA0 * k * reflect) * path;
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
