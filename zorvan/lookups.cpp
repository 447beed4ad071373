// Terrain, ground, reflected-path and refractive-index lookups.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "environment.h"
#include "lookups.h"

namespace zorvan {

namespace {

constexpr double RANGE_TOLERANCE = 1e-10;       // m, segment membership
constexpr double LEVEL_TOLERANCE = 9.999999974752427e-07;  // m, 1e-6 in single precision
constexpr double LAST_LEVEL_HEIGHT = 1e-10;      // m, a level below this ends the profile
constexpr double DUCT_ROUGHNESS = 0.00015;       // m, evaporation-duct roughness length
constexpr double DUCT_SCALE = 0.125;             // M-units per m of duct height per neper
constexpr double WAVE_MIN = 1e-5;                // m, sea waves below this are ignored

bool is_sea(double g_lo, double g_hi) { return g_lo < SEA_LEVEL_LIMIT && g_hi < SEA_LEVEL_LIMIT; }

int profile_count(const environment& env) {
  const int p = env.constants.profile_count;
  if (p < 2 || p > env.refr.profiles) throw std::invalid_argument("refractivity needs at least 2 profiles");
  return p;
}

// Profiles of the height / range split: the brackets are then (1, 2).
int split_profile_count(const environment& env) {
  const int p = profile_count(env);
  if (p > MAX_PROFILES) throw std::invalid_argument("refractivity split: more profiles than MAX_PROFILES");
  return p;
}

int level_count(const environment& env) {
  const int k = env.constants.level_count;
  if (k < 2 || k > env.refr.levels) throw std::invalid_argument("refractivity needs at least 2 levels");
  return k;
}

// Modified refractivity of profile q at height z. The end-of-levels test reads
// profile 1's heights for every profile.
double profile_value(int q, double z, const refractivity& r, int levels) {
  int k = 1;
  while (z >= r.height(q, k + 1) + LEVEL_TOLERANCE && k < levels - 1 &&
         r.height(1, k + 1) >= LAST_LEVEL_HEIGHT)
    ++k;
  const double z_lo = k == 1 ? 0.0 : r.height(q, k);
  const double z_hi = r.height(q, k + 1);
  return r.value(q, k) + (r.value(q, k + 1) - r.value(q, k)) * (z - z_lo) / (z_hi - z_lo);
}

// Profiles a = b - 1 and b around range x and the weight t of profile b
// (no lower limit: ranges before the first profile extrapolate).
struct profile_bracket {
  int a;
  int b;
  double t;
};

profile_bracket bracket_at(double x, const refractivity& r, int profiles) {
  int b = profiles;
  for (int p = 2; p <= profiles; ++p) {
    if (x < r.range(p) + RANGE_TOLERANCE) {
      b = p;
      break;
    }
  }
  const int a = b - 1;
  double t = (x - r.range(a)) / (r.range(b) + RANGE_TOLERANCE - r.range(a));
  t = std::min(t, 1.0);
  return {a, b, t};
}

// End of a true prefix: given holds(lo) (or lo = 0) and !holds(hi) (or hi
// past the candidates), the largest j in [lo, hi) for which holds(j).
template <class Holds>
int bisect(int lo, int hi, Holds holds) {
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (holds(mid))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

double duct_logarithm(double z) { return std::log((z + DUCT_ROUGHNESS) / DUCT_ROUGHNESS); }

// Range interpolation of the two profile values and the evaporation-duct
// correction, whose logarithm duct_log() is taken only when a duct is present.
template <class DuctLog>
double index_from(double m_a, double m_b, DuctLog duct_log, const profile_bracket& pb,
                  const refractivity& r) {
  double m = m_a + (m_b - m_a) * pb.t;
  const double d = r.height(pb.a, 1) * (1 - pb.t) + r.height(pb.b, 1) * pb.t;
  if (d > LEVEL_TOLERANCE) m = m - d * DUCT_SCALE * duct_log();
  return 1 + REFRACTIVITY_SCALE * m;
}

}  // namespace

int terrain_points(const environment& env) {
  const int m = std::min(env.constants.terrain_count, env.terrain.count);
  if (m < 2) throw std::invalid_argument("terrain needs at least 2 points");
  return m;
}

int last_segment_start(double x, const terrain_table& t, int m) {
  int lo = 0;  // r_i - tol < x holds for i <= lo
  int hi = m;  // and fails from hi on (or hi is past the candidates)
  return bisect(lo, hi, [&](int j) { return t.range(j) - RANGE_TOLERANCE < x; });
}

int last_segment_start_near(double x, const terrain_table& t, int m, int hint_lo, int hint_hi) {
  auto holds = [&](int j) { return t.range(j) - RANGE_TOLERANCE < x; };
  if (hint_lo < 0 || hint_hi > m - 1 || hint_lo > hint_hi || (hint_lo >= 1 && !holds(hint_lo)) ||
      (hint_hi + 1 <= m - 1 && holds(hint_hi + 1)))
    return last_segment_start(x, t, m);
  return bisect(hint_lo, hint_hi + 1, holds);
}

terrain_segment segment_at(double x, int i, const terrain_table& t, int m, bool pair_default) {
  if (x > t.range(m) - RANGE_TOLERANCE) return {m - 1, m, 1.0};
  if (i >= 1 && x < t.range(i + 1) + RANGE_TOLERANCE) {
    const double span = t.range(i + 1) - t.range(i);
    const double e = std::fabs(span) > RANGE_TOLERANCE ? (x - t.range(i)) / span : 0.0;
    return {i, i + 1, e};
  }
  return {1, pair_default ? 2 : 1, 0.0};
}

terrain_segment find_segment(double x, const environment& env, bool pair_default) {
  const int m = terrain_points(env);
  return segment_at(x, last_segment_start(x, env.terrain, m), env.terrain, m, pair_default);
}

segment_cursor::segment_cursor(const environment& env)
    : t_(&env.terrain), m_(terrain_points(env)) {}

terrain_segment segment_cursor::next(double x, bool pair_default) {
  const terrain_table& t = *t_;
  const int last = m_ - 1;  // candidates are 1..M-1
  auto holds = [&](int j) { return t.range(j) - RANGE_TOLERANCE < x; };
  if (i_ + 1 <= last && holds(i_ + 1)) {
    // Guess the same advance as last time (equally spaced samples over
    // roughly even terrain), gallop from the guess, then bisect: holds(lo) and
    // either hi > last or !holds(hi).
    int lo = i_ + 1;
    int hi;
    const int guess = std::min(i_ + std::max(advance_, 1), last);
    if (holds(guess)) {
      lo = guess;
      int step = 1;
      hi = lo + step;
      while (hi <= last && holds(hi)) {
        lo = hi;
        step *= 2;
        hi = lo + step;
      }
      hi = std::min(hi, m_);
    } else {
      hi = guess;
      int step = 1;
      int probe = hi - step;
      while (probe > lo && !holds(probe)) {
        hi = probe;
        step *= 2;
        probe = hi - step;
      }
      if (probe > lo) lo = probe;
    }
    lo = bisect(lo, hi, holds);
    advance_ = lo - i_;
    i_ = lo;
  }
  return segment_at(x, i_, t, m_, pair_default);
}

sea_state sea_surface(double x, const std::array<sea_wave, SEA_WAVE_COUNT>& waves) {
  double height = 0;
  double slope = 0;
  for (const sea_wave& w : waves) {
    if (w.amplitude > WAVE_MIN && w.wavelength > WAVE_MIN) {
      const double phase = TWO_PI * x / w.wavelength + w.phase;
      height += w.amplitude * std::cos(phase);
      slope -= w.amplitude * (TWO_PI / w.wavelength) * std::sin(phase);
    }
  }
  return {height, slope};
}

terrain_sample terrain_at(double x, const environment& env) {
  const terrain_segment s = find_segment(x, env, true);
  const terrain_table& t = env.terrain;
  const double e = s.weight;
  auto row = [&](int r) { return t(r, s.lo) * (1 - e) + t(r, s.hi) * e; };
  terrain_sample out{};
  out.table_height = row(3);
  out.impedance_re = row(4);
  out.impedance_im = row(5);
  out.roughness = row(6);
  const double g_lo = t.height(s.lo);
  const double g_hi = t.height(s.hi);
  if (!is_sea(g_lo, g_hi)) {
    out.height = g_lo * (1 - e) + g_hi * e;
    const double span = t.range(s.hi) - t.range(s.lo);
    out.slope = std::fabs(span) > RANGE_TOLERANCE ? (g_hi - g_lo) / span : 0.0;
  } else {
    const sea_state sea = sea_surface(x, env.constants.sea_waves);
    out.height = sea.height;
    out.slope = sea.slope;
  }
  return out;
}

double ground_height_at(double x, const environment& env) {
  const terrain_segment s = find_segment(x, env, false);
  const double g_lo = env.terrain.height(s.lo);
  const double g_hi = env.terrain.height(s.hi);
  const double e = s.weight;
  if (is_sea(g_lo, g_hi)) return sea_surface(x, env.constants.sea_waves).height;
  // Terrain lowered by the Earth-curvature drop x^2 / 2R.
  return g_lo * (1 - e) - 0.5 * (x * x) / EARTH_RADIUS + g_hi * e;
}

double reflected_path_length(double xg, double xa, double ya, double xb, double yb,
                             const environment& env) {
  const double h = ground_height_at(xg, env);
  const double theta = xg / EARTH_RADIUS;
  const double gx = (EARTH_RADIUS + h) * std::sin(theta);
  const double gy = (EARTH_RADIUS + h) * std::cos(theta) - EARTH_RADIUS;
  return std::sqrt((ya - gy) * (ya - gy) + (xa - gx) * (xa - gx)) +
         std::sqrt((yb - gy) * (yb - gy) + (xb - gx) * (xb - gx));
}

double refractive_index_at(double z, double x, const environment& env) {
  const refractivity& r = env.refr;
  const int levels = level_count(env);
  const profile_bracket pb = bracket_at(x, r, profile_count(env));
  const double m_a = profile_value(pb.a, z, r, levels);
  const double m_b = profile_value(pb.b, z, r, levels);
  return index_from(m_a, m_b, [z] { return duct_logarithm(z); }, pb, r);
}

height_refractivity refractivity_at_height(double z, const environment& env) {
  const int profiles = split_profile_count(env);
  const int levels = level_count(env);
  height_refractivity h;
  for (int q = 1; q <= profiles; ++q) h.m[q - 1] = profile_value(q, z, env.refr, levels);
  h.duct_log = duct_logarithm(z);
  return h;
}

double refractive_index_from(const height_refractivity& h, double x, const environment& env) {
  return refractivity_at_range(x, env).index(h);
}

range_refractivity refractivity_at_range(double x, const environment& env) {
  const refractivity& r = env.refr;
  const profile_bracket pb = bracket_at(x, r, split_profile_count(env));
  const double d = r.height(pb.a, 1) * (1 - pb.t) + r.height(pb.b, 1) * pb.t;
  range_refractivity out;
  out.t = pb.t;
  out.duct = d > LEVEL_TOLERANCE;
  out.duct_scale = d * DUCT_SCALE;
  return out;
}

int truncate_count(double v, int lo, int hi) {
  if (!(v > static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int>(v);  // within (lo, hi): representable
}

}  // namespace zorvan
