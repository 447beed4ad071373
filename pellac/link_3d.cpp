#include "link_3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

#include "constants.h"
#include "input_limits.h"
#include "option_error.h"
#include "run_tasks.h"
#include "work_pool.h"

namespace pellac {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PI = 3.141592653589793;
constexpr double RAD_PER_DEG = 1.0 / DEG_PER_RAD;

// Plane grid of the starts: columns every PLANE_STEP_KM (at most a quarter
// of the path), reaching PLANE_REACH times the path.
constexpr double PLANE_STEP_KM = 20.0;
constexpr double PLANE_REACH = 1.25;
// Newton on the landing: neighbouring rays this far in elevation and bearing
// (degrees), at most NEWTON_ITERATIONS steps of at most MOST_ELEVATION_STEP
// and MOST_BEARING_STEP degrees, each halved at most HALVINGS times.
constexpr double NEIGHBOUR_STEP = 1e-4;
// The elevation neighbour is at most half the last step away, so that the
// slope of a steep high ray is taken where the next step goes.
constexpr double LEAST_NEIGHBOUR_STEP = 1e-9;
constexpr int NEWTON_ITERATIONS = 30;
constexpr double MOST_ELEVATION_STEP = 2.0, MOST_BEARING_STEP = 5.0;
constexpr int HALVINGS = 10, BISECTIONS = 60;
// A start that does not land moves towards the skip ray by this much,
// doubling, to at most MOST_START_WALK degrees.
constexpr double START_WALK = 0.05, MOST_START_WALK = 3.2;
// A ray next to a layer's penetration lands this far and more per degree: its
// landing moves faster than the integration resolves, and once no step
// brings it closer it is taken within STEEP_MISS_KM, as the plane links do.
constexpr double STEEP_SLOPE = 1e4, STEEP_MISS_KM = 1.0;
// Two converged rays closer than this in elevation and bearing (degrees) are one mode.
constexpr double SAME_MODE = 1e-3;
// The skip search: a window of WINDOW_RAYS elevations WINDOW_STEP apart
// about the plane's skip ray (NEAR_RAYS, NEAR_STEP apart, about a skip ray
// of this search, which moves little between frequencies), moved at most
// WINDOW_MOVES times, then golden
// sections to SKIP_WIDTH degrees.
constexpr std::size_t WINDOW_RAYS = 11;
constexpr double WINDOW_STEP = 0.4, NEAR_STEP = 0.1;
constexpr std::size_t NEAR_RAYS = 5;
constexpr int WINDOW_MOVES = 4;
constexpr double SKIP_WIDTH = 1e-3;
constexpr double LOWEST_ELEVATION = 0.05, HIGHEST_ELEVATION = 89.95;
// The MUF: first step and resolution, MHz.
constexpr double MUF_FIRST_STEP = 0.1, MUF_RESOLUTION = 0.01;

using vec = std::array<double, 3>;
double dot(const vec& a, const vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec cross(const vec& a, const vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
vec combine(double a, const vec& u, double b, const vec& w) {
  return {a * u[0] + b * w[0], a * u[1] + b * w[1], a * u[2] + b * w[2]};
}
vec unit(const vec& a) { return combine(1.0 / std::sqrt(dot(a, a)), a, 0.0, a); }
vec at_place(double lat, double lon) {
  const double la = lat * RAD_PER_DEG, lo = lon * RAD_PER_DEG;
  return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}
double lat_of(const vec& p) { return std::atan2(p[2], std::hypot(p[0], p[1])) * DEG_PER_RAD; }
double lon_of(const vec& p) { return std::atan2(p[1], p[0]) * DEG_PER_RAD; }
layer_name layer_of_apex(double apex) { return apex <= E_LAYER_TOP ? layer_name::e : layer_name::f; }

// Arc between two unit vectors, radians.
double arc(const vec& a, const vec& b) {
  const vec c = cross(a, b);
  return std::atan2(std::sqrt(dot(c, c)), dot(a, b));
}

// The great circle from the transmitter o towards the receiver q: its
// tangent t at o and the normal to its right (dir x o, as the tracer's).
struct path_frame {
  vec o, q, t, right;
  double distance, bearing;  // km, degrees

  path_frame(double lat0, double lon0, double lat1, double lon1) {
    o = at_place(lat0, lon0);
    q = at_place(lat1, lon1);
    t = unit(combine(1.0, q, -dot(o, q), o));
    right = cross(t, o);
    distance = EARTH_RADIUS_KM * arc(o, q);
    const double la = lat0 * RAD_PER_DEG, lo = lon0 * RAD_PER_DEG;
    const vec north = {-std::sin(la) * std::cos(lo), -std::sin(la) * std::sin(lo), std::cos(la)};
    const vec east = {-std::sin(lo), std::cos(lo), 0.0};
    double b = std::atan2(dot(t, east), dot(t, north)) * DEG_PER_RAD;
    if (b < 0.0) b += 360.0;
    bearing = b;
  }
  // The point s km along the great circle.
  vec along(double s) const { return combine(std::cos(s / EARTH_RADIUS_KM), o, std::sin(s / EARTH_RADIUS_KM), t); }
};

// One ray aimed at the receiver: where hop n lands against the path.
struct shot {
  bool landed = false;     // n ground contacts
  double along = INF;      // along-track ground range of the landing, km
  double cross = 0.0;      // cross-track, km, positive to the right
  double miss = INF;       // to the receiver, km
  double apex = 0.0;       // highest point over the n hops, km
  double group = 0.0;      // km
};

struct aimer {
  const link_ends& ends;
  const path_frame& frame;
  const volume_medium& medium;
  wave_mode wave;
  int hops;
  double frequency;
  const radioprop::interrupt_poll& poll;

  shot fire(double elevation, double bearing) const {
    options_3d o;
    o.wave = wave;
    o.max_hops = hops;
    o.points = false;
    o.spreading = false;
    const ray_3d ray =
        trace_ray_3d({ends.tx_lat, ends.tx_lon, ends.tx_height, elevation, bearing, frequency}, medium, o, poll);
    shot s;
    if (static_cast<int>(ray.hops.size()) < hops) return s;
    const hop_3d& h = ray.hops[static_cast<std::size_t>(hops - 1)];
    const vec p = at_place(h.lat, h.lon);
    s.landed = true;
    s.along = EARTH_RADIUS_KM * std::atan2(dot(p, frame.t), dot(p, frame.o));
    s.cross = EARTH_RADIUS_KM * std::asin(std::clamp(dot(p, frame.right), -1.0, 1.0));
    s.miss = EARTH_RADIUS_KM * arc(p, frame.q);
    for (const hop_3d& k : ray.hops) s.apex = std::max(s.apex, k.apex_height);
    s.group = h.group;
    return s;
  }
};

// Newton's method on (along - D, cross) over (elevation, bearing), keeping
// the branch of the start; where a step fails once the landing has fallen
// on both sides of D, bisection on elevation closes the bracket (a ray next
// to a layer's penetration, whose landing is noisy at the neighbours'
// spacing). False when no landing within reach is found.
bool aim_at_receiver(const aimer& a, ray_branch branch, double tolerance, double& elevation, double& bearing) {
  const double lowest = a.ends.tx_height > 0.0 ? -HIGHEST_ELEVATION : LOWEST_ELEVATION;
  const double away = branch == ray_branch::low ? -1.0 : 1.0;  // from the skip ray
  double e = elevation, b = bearing;
  shot s = a.fire(e, b);
  // A start that escapes (the plane's high ray beyond a magnetised wave's
  // penetration) walks towards the skip ray until it lands.
  for (double walk = START_WALK; !s.landed && walk <= MOST_START_WALK; walk *= 2.0) {
    const double e_try = elevation - away * walk;
    if (e_try >= lowest && e_try <= HIGHEST_ELEVATION) e = e_try;
    s = a.fire(e, b);
  }
  if (!s.landed) return false;
  double slope = 0.0, last_step = NEIGHBOUR_STEP;
  // Elevations whose landing falls short of D and beyond it.
  double short_of = std::numeric_limits<double>::quiet_NaN(), beyond = short_of;
  const auto take = [&](double e_new, double b_new, const shot& t) {
    e = e_new;
    b = b_new;
    s = t;
    (s.along < a.frame.distance ? short_of : beyond) = e;
  };
  take(e, b, s);
  for (int it = 0; it < NEWTON_ITERATIONS && s.miss > tolerance; ++it) {
    // The elevation neighbour away from the skip ray, or towards it where a
    // high ray next to penetration escapes.
    double de = away * std::clamp(0.5 * last_step, LEAST_NEIGHBOUR_STEP, NEIGHBOUR_STEP);
    shot se = a.fire(e + de, b);
    if (!se.landed) {
      de = -de;
      se = a.fire(e + de, b);
    }
    const shot sb = a.fire(e, b + NEIGHBOUR_STEP);
    if (!se.landed || !sb.landed) break;
    // The along-track range moves with the bearing at second order only
    // (the launch turns about the vertical): its noise is kept out.
    const double j00 = (se.along - s.along) / de;
    const double j10 = (se.cross - s.cross) / de, j11 = (sb.cross - s.cross) / NEIGHBOUR_STEP;
    // Past the skip ray the landing range turns: another branch.
    if (!(away * j00 > 0.0) || !(std::fabs(j11) > 0.0)) break;
    slope = std::fabs(j00);
    double step_e = -(s.along - a.frame.distance) / j00;
    double step_b = -(s.cross + j10 * step_e) / j11;
    const double scale = std::min({1.0, MOST_ELEVATION_STEP / std::fabs(step_e), MOST_BEARING_STEP / std::fabs(step_b)});
    step_e *= scale;
    step_b *= scale;
    bool better = false;
    for (int k = 0; k <= HALVINGS && !better; ++k, step_e *= 0.5, step_b *= 0.5) {
      const double e_try = e + step_e;
      if (!(e_try >= lowest && e_try <= HIGHEST_ELEVATION)) continue;
      const shot t = a.fire(e_try, b + step_b);
      if (t.landed && t.miss < s.miss) {
        last_step = std::fabs(step_e);
        take(e_try, b + step_b, t);
        better = true;
      }
    }
    if (!better) break;
  }
  shot best = s;
  double e_best = e;
  for (int it = 0; it < BISECTIONS && best.miss > tolerance && !std::isnan(short_of) && !std::isnan(beyond); ++it) {
    const double mid = 0.5 * (short_of + beyond);
    if (mid == short_of || mid == beyond) break;
    const shot t = a.fire(mid, b);
    if (!t.landed) break;
    take(mid, b, t);
    if (t.miss < best.miss) {
      best = t;
      e_best = mid;
    }
  }
  if (!(best.miss <= tolerance || (slope >= STEEP_SLOPE && best.miss <= STEEP_MISS_KM))) return false;
  elevation = e_best;
  bearing = b;
  return true;
}

// The skip ray of one layer: the least along-track landing range over
// elevation, near e_c, at a bearing turned so that it lands on the path.
struct skip_ray {
  bool found = false;
  double along = INF, elevation = 0, bearing = 0, group = 0;
};

skip_ray find_skip(const aimer& a, layer_name layer, double e_c, double b, bool near) {
  const auto range = [&](double e) {
    const shot s = a.fire(e, b);
    return s.landed && layer_of_apex(s.apex) == layer ? s.along : INF;
  };
  const double lowest = a.ends.tx_height > 0.0 ? -HIGHEST_ELEVATION : LOWEST_ELEVATION;
  skip_ray out;
  std::array<double, WINDOW_RAYS> e{}, r{};
  const std::size_t count = near ? NEAR_RAYS : WINDOW_RAYS;
  const double spacing = near ? NEAR_STEP : WINDOW_STEP;
  std::size_t best = 0;
  for (int move = 0; move <= WINDOW_MOVES; ++move) {
    const double half = 0.5 * static_cast<double>(count - 1) * spacing;
    const double first = std::clamp(e_c - half, lowest, HIGHEST_ELEVATION - 2.0 * half);
    for (std::size_t k = 0; k < count; ++k) {
      e[k] = first + static_cast<double>(k) * spacing;
      r[k] = range(e[k]);
    }
    best = static_cast<std::size_t>(std::min_element(r.begin(), r.begin() + count) - r.begin());
    // No ray of the layer lands near the last skip ray, or the least one
    // runs away: the wide window.
    if (r[best] == INF) return near ? find_skip(a, layer, e_c, b, false) : out;
    const bool low_edge = best == 0 && first > lowest;
    const bool high_edge = best + 1 == count && e[best] < HIGHEST_ELEVATION - spacing;
    if (!low_edge && !high_edge) break;
    if (move == WINDOW_MOVES) return near ? find_skip(a, layer, e_c, b, false) : out;
    e_c = e[best] + (low_edge ? -half : half);
  }
  // Golden sections between the neighbours of the least scanned ray.
  double lo = e[best > 0 ? best - 1 : 0], hi = e[std::min(best + 1, count - 1)];
  const double g = 0.6180339887498949;
  double c = hi - g * (hi - lo), d = lo + g * (hi - lo), fc = range(c), fd = range(d);
  while (hi - lo > SKIP_WIDTH) {
    if (fc < fd) {
      hi = d;
      d = c;
      fd = fc;
      c = hi - g * (hi - lo);
      fc = range(c);
    } else {
      lo = c;
      c = d;
      fc = fd;
      d = lo + g * (hi - lo);
      fd = range(d);
    }
  }
  double e_min = e[best], r_min = r[best];
  for (const auto& [x, fx] : {std::pair{c, fc}, std::pair{d, fd}})
    if (fx < r_min) {
      e_min = x;
      r_min = fx;
    }
  // Turn the bearing so that the skip ray lands on the path (the along-track
  // range moves by the square of the offset only).
  const shot s = a.fire(e_min, b), sb = a.fire(e_min, b + NEIGHBOUR_STEP);
  if (s.landed && sb.landed && sb.cross != s.cross) b -= s.cross * NEIGHBOUR_STEP / (sb.cross - s.cross);
  const shot on = a.fire(e_min, b);
  if (!on.landed || layer_of_apex(on.apex) != layer) return out;
  out = {true, on.along, e_min, b, on.group};
  return out;
}

// The MUF of one layer for a wave and hop count, from the plane's MUF
// (frequency f0, skip ray at e0) and the path's bearing.
link_muf_3d layer_muf(aimer a, layer_name layer, double f0, double e0, double b0, double top) {
  link_muf_3d m;
  m.layer = layer;
  double e_c = e0, b_c = b0;
  bool near = false;  // e_c is a skip ray of this search
  skip_ray at_lo;
  // Less than 0 where a mode exists; a layer without a skip ray has none.
  const auto excess = [&](double f, skip_ray& k) {
    a.frequency = f;
    k = find_skip(a, layer, e_c, b_c, near);
    near = near || k.found;
    if (!k.found) return INF;
    e_c = k.elevation;
    b_c = k.bearing;
    return k.along - a.frame.distance;
  };
  skip_ray k;
  double f = f0, v = excess(f, k);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double lo = nan, hi = nan, v_lo = nan, v_hi = nan;
  double step = MUF_FIRST_STEP;
  if (v <= 0.0) {
    lo = f, v_lo = v, at_lo = k;
    for (;;) {
      if (lo > top) {
        m.lower_bound = true;
        break;
      }
      f = lo + step;
      v = excess(f, k);
      if (v <= 0.0) {
        lo = f, v_lo = v, at_lo = k;
        step *= 2.0;
      } else {
        hi = f, v_hi = v;
        break;
      }
    }
  } else {
    hi = f, v_hi = v;
    for (;;) {
      f = hi - step;
      if (f < MIN_FREQUENCY_MHZ) return m;
      v = excess(f, k);
      if (v <= 0.0) {
        lo = f, v_lo = v, at_lo = k;
        break;
      }
      hi = f, v_hi = v;
      step *= 2.0;
    }
  }
  // Illinois on the bracket; a side without a skip ray halves it.
  int side = 0;
  while (!m.lower_bound && hi - lo > MUF_RESOLUTION) {
    double x = std::isfinite(v_hi) ? lo - v_lo * (hi - lo) / (v_hi - v_lo) : 0.5 * (lo + hi);
    x = std::clamp(x, lo + 0.5 * MUF_RESOLUTION, hi - 0.5 * MUF_RESOLUTION);
    e_c = at_lo.elevation;
    b_c = at_lo.bearing;
    v = excess(x, k);
    if (v <= 0.0) {
      lo = x, v_lo = v, at_lo = k;
      if (side == -1) v_hi *= 0.5;
      side = -1;
    } else {
      hi = x, v_hi = v;
      if (side == 1) v_lo *= 0.5;
      side = 1;
    }
  }
  m.frequency = lo;
  m.elevation = at_lo.elevation;
  m.bearing = at_lo.bearing;
  m.group_path = at_lo.group;
  return m;
}

void check_place(double lat, double lon, const volume_medium& medium, const char* name) {
  const std::string n = name;
  if (!(std::isfinite(lat) && lat >= -90.0 && lat <= 90.0 && std::isfinite(lon)))
    throw radioprop::option_error(n + " must be [latitude longitude] with a latitude from -90 to 90 degrees");
  if (std::fabs(lat) > 89.9)
    throw radioprop::option_error(n + " must have a latitude from -89.9 to 89.9 degrees: rays end within 0.1 degrees of a pole");
  medium_sample ms;
  medium.sample(EARTH_RADIUS_KM, (90.0 - lat) * RAD_PER_DEG, lon * RAD_PER_DEG, false, ms);
  if (!ms.inside) throw radioprop::option_error(n + " must lie within the volume's latitudes and longitudes");
}

void check_link(const link_ends& ends, const std::vector<double>& frequencies, const volume_medium& medium,
                const link_3d_options& o) {
  const auto fail = [](const std::string& text) { throw radioprop::option_error(text); };
  check_place(ends.tx_lat, ends.tx_lon, medium, "tx");
  if (!(std::isfinite(ends.tx_height) && ends.tx_height >= 0.0 && ends.tx_height < medium.top_km()))
    fail("tx height must lie from 0 up to below the volume's top, " + std::to_string(medium.top_km()) + " km");
  check_place(ends.rx_lat, ends.rx_lon, medium, "rx");
  const path_frame frame(ends.tx_lat, ends.tx_lon, ends.rx_lat, ends.rx_lon);
  if (!(frame.distance >= 1.0)) fail("tx and rx must lie at least 1 km apart");
  if (frame.distance > PI * EARTH_RADIUS_KM - 10.0) fail("tx and rx must lie at least 10 km from each other's antipode");
  if (frequencies.empty()) fail("f must not be empty");
  for (double f : frequencies)
    if (!(f >= MIN_FREQUENCY_MHZ && f <= MAX_FREQUENCY_MHZ))
      fail("f must hold finite frequencies from 1 to 1000000 MHz");
  if (o.waves.empty()) fail("{wave} must name at least one wave");
  if (o.hops.empty()) fail("{hops} must not be empty");
  for (int n : o.hops)
    if (n < 1 || n > MAX_HOPS) fail("{hops} must hold whole numbers from 1 to 10");
  if (!(std::isfinite(o.tolerance) && o.tolerance >= 1e-6))
    fail("{tolerance} must be a finite number of km, at least 1e-6");
  if (!(o.point_spacing >= 0.0 && std::isfinite(o.point_spacing)))
    fail("{point_spacing} must be a finite number of km, at least 0");
}

// Gyrofrequency (MHz) at the middle of the path, at the height of the
// column's highest plasma frequency.
double midpoint_gyrofrequency(const volume_medium& medium, const path_frame& frame) {
  const vec mid = frame.along(0.5 * frame.distance);
  const double th = (90.0 - lat_of(mid)) * RAD_PER_DEG, ph = lon_of(mid) * RAD_PER_DEG;
  const plasma::volume_axis& h = medium.grid().height;
  medium_sample ms;
  double best = -1.0, at = h.first;
  for (std::int32_t k = 0; k < h.count; ++k) {
    medium.sample(EARTH_RADIUS_KM + h.at(k), th, ph, false, ms);
    if (ms.fp2 > best) best = ms.fp2, at = h.at(k);
  }
  medium.sample(EARTH_RADIUS_KM + at, th, ph, true, ms);
  return std::sqrt(ms.fh[0] * ms.fh[0] + ms.fh[1] * ms.fh[1] + ms.fh[2] * ms.fh[2]);
}

// A refinement to do: from a plane mode, or a layer's MUF.
struct start {
  std::size_t wave;      // index into options.waves
  double frequency;      // of the 3-D ray, MHz
  int hops;
  double elevation;
  ray_branch ray;
};

}  // namespace

const char* wave_label(wave_mode wave) {
  switch (wave) {
    case wave_mode::ordinary:
      return "O";
    case wave_mode::extraordinary:
      return "X";
    case wave_mode::none:
      return "none";
  }
  return "none";
}

density_grid path_plane(const volume_medium& medium, double lat, double lon, double bearing, double dr, int nr) {
  const plasma::volume_axis& h = medium.grid().height;
  const vec o = at_place(lat, lon);
  const double la = lat * RAD_PER_DEG, lo = lon * RAD_PER_DEG, b = bearing * RAD_PER_DEG;
  const vec north = {-std::sin(la) * std::cos(lo), -std::sin(la) * std::sin(lo), std::cos(la)};
  const vec east = {-std::sin(lo), std::cos(lo), 0.0};
  const vec t = combine(std::cos(b), north, std::sin(b), east);
  std::vector<double> fp(static_cast<std::size_t>(h.count) * static_cast<std::size_t>(nr));
  medium_sample ms;
  for (int j = 0; j < nr; ++j) {
    const double s = j * dr / EARTH_RADIUS_KM;
    const vec p = combine(std::cos(s), o, std::sin(s), t);
    const double th = (90.0 - lat_of(p)) * RAD_PER_DEG, ph = lon_of(p) * RAD_PER_DEG;
    for (std::int32_t k = 0; k < h.count; ++k) {
      medium.sample(EARTH_RADIUS_KM + h.at(k), th, ph, false, ms);
      fp[static_cast<std::size_t>(k) + static_cast<std::size_t>(j) * static_cast<std::size_t>(h.count)] =
          std::sqrt(std::max(ms.fp2, 0.0));
    }
  }
  return density_grid(std::move(fp), {h.first, h.step, dr, nr, h.count});
}

link_3d_result find_link_modes_3d(const link_ends& ends, const std::vector<double>& frequencies,
                                  const volume_medium& medium, const link_3d_options& options,
                                  const radioprop::interrupt_poll& poll) {
  check_link(ends, frequencies, medium, options);
  const path_frame frame(ends.tx_lat, ends.tx_lon, ends.rx_lat, ends.rx_lon);
  link_3d_result result;
  result.distance = frame.distance;
  result.bearing = frame.bearing;

  // The starts: plane modes at f, and for a magnetised wave at f - fH / 2.
  const double dr = std::min(PLANE_STEP_KM, 0.25 * frame.distance);
  const int nr = static_cast<int>(std::ceil(PLANE_REACH * frame.distance / dr)) + 4;
  const density_grid plane = path_plane(medium, ends.tx_lat, ends.tx_lon, frame.bearing, dr, nr);
  const double half_fh = 0.5 * midpoint_gyrofrequency(medium, frame);
  std::vector<double> plane_f;
  const auto shifted = [&](double f, std::size_t w) {
    return options.waves[w] == wave_mode::none ? f : f - half_fh;
  };
  for (double f : frequencies)
    for (std::size_t w = 0; w < options.waves.size(); ++w)
      for (double g : {f, shifted(f, w)})
        if (g >= MIN_FREQUENCY_MHZ && std::find(plane_f.begin(), plane_f.end(), g) == plane_f.end())
          plane_f.push_back(g);
  link_options lo;
  lo.fan.threads = options.threads;
  lo.fan.points = false;
  lo.fan.max_hops = *std::max_element(options.hops.begin(), options.hops.end());
  lo.hops = options.hops;
  lo.muf = options.muf;
  const link_result flat = find_link_modes(ends.tx_height, frame.distance, plane_f, plane, lo, poll);

  std::vector<double> distinct;
  for (double f : frequencies)
    if (std::find(distinct.begin(), distinct.end(), f) == distinct.end()) distinct.push_back(f);
  std::vector<start> starts;
  for (double f : distinct)
    for (std::size_t w = 0; w < options.waves.size(); ++w)
      for (int n : options.hops) {
        std::vector<double> from = {f};
        if (shifted(f, w) != f) from.push_back(shifted(f, w));
        for (double g : from)
          for (const link_mode& m : flat.modes)
            if (m.frequency == g && m.hops == n) starts.push_back({w, f, n, m.elevation, m.ray});
      }

  const unsigned threads = options.threads > 0 ? options.threads : radioprop::work_pool::default_threads();
  radioprop::work_pool pool(threads);
  std::vector<link_mode_3d> found(starts.size());
  std::vector<char> ok(starts.size(), 0);
  radioprop::run_tasks(pool, starts.size(), poll, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
    const start& s = starts[i];
    const aimer a{ends, frame, medium, options.waves[s.wave], s.hops, s.frequency, mine};
    double e = s.elevation, b = frame.bearing;
    if (!aim_at_receiver(a, s.ray, options.tolerance, e, b)) return;
    options_3d o;
    o.wave = a.wave;
    o.max_hops = s.hops;
    o.points = options.points;
    o.point_spacing = options.point_spacing;
    o.threads = 1;
    std::vector<ray_3d> ray = trace_fan_3d(ends.tx_lat, ends.tx_lon, ends.tx_height, {e}, {b}, {s.frequency},
                                           medium, o, mine);
    if (static_cast<int>(ray[0].hops.size()) < s.hops) return;
    link_mode_3d& m = found[i];
    m.frequency = s.frequency;
    m.wave = a.wave;
    m.hops = s.hops;
    m.elevation = e;
    m.bearing = b;
    m.ray = s.ray;
    m.landing = ray[0].hops[static_cast<std::size_t>(s.hops - 1)];
    m.miss = EARTH_RADIUS_KM * arc(at_place(m.landing.lat, m.landing.lon), frame.q);
    for (const hop_3d& h : ray[0].hops) m.apex = std::max(m.apex, h.apex_height);
    m.points = std::move(ray[0].points);
    ok[i] = 1;
  });
  // In the order of the listed frequencies, waves, hop counts, then elevation;
  // a mode found from two starts once.
  for (double f : frequencies)
    for (std::size_t w = 0; w < options.waves.size(); ++w)
      for (int n : options.hops) {
        std::vector<link_mode_3d> these;
        for (std::size_t i = 0; i < starts.size(); ++i) {
          if (!ok[i] || starts[i].frequency != f || starts[i].wave != w || starts[i].hops != n) continue;
          const link_mode_3d& m = found[i];
          const bool seen = std::any_of(these.begin(), these.end(), [&](const link_mode_3d& x) {
            return std::fabs(x.elevation - m.elevation) < SAME_MODE && std::fabs(x.bearing - m.bearing) < SAME_MODE;
          });
          if (!seen) these.push_back(m);
        }
        std::stable_sort(these.begin(), these.end(),
                         [](const link_mode_3d& x, const link_mode_3d& y) { return x.elevation < y.elevation; });
        result.modes.insert(result.modes.end(), these.begin(), these.end());
      }
  if (!options.muf) return result;

  // The MUFs: one task per wave, hop count and layer that has a plane MUF.
  const double top = muf_probes(plane, false).back();
  struct muf_task {
    std::size_t slot;
    layer_name layer;
    link_muf plane;
  };
  std::vector<muf_task> tasks;
  result.mufs.resize(options.waves.size() * options.hops.size());
  for (std::size_t w = 0; w < options.waves.size(); ++w)
    for (std::size_t k = 0; k < options.hops.size(); ++k) {
      const std::size_t slot = w * options.hops.size() + k;
      result.mufs[slot].wave = options.waves[w];
      result.mufs[slot].hops = options.hops[k];
      result.mufs[slot].e.layer = layer_name::e;
      for (const link_muf& p : {flat.mufs[k].e, flat.mufs[k].f})
        if (std::isfinite(p.frequency)) tasks.push_back({slot, p.layer, p});
    }
  std::vector<link_muf_3d> muf(tasks.size());
  radioprop::run_tasks(pool, tasks.size(), poll, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
    const muf_task& t = tasks[i];
    const hop_muf_3d& h = result.mufs[t.slot];
    const aimer a{ends, frame, medium, h.wave, h.hops, t.plane.frequency, mine};
    muf[i] = layer_muf(a, t.layer, t.plane.frequency, t.plane.elevation, frame.bearing, top);
  });
  for (std::size_t i = 0; i < tasks.size(); ++i)
    (tasks[i].layer == layer_name::e ? result.mufs[tasks[i].slot].e : result.mufs[tasks[i].slot].f) = muf[i];
  for (hop_muf_3d& h : result.mufs) h.all = std::isnan(h.e.frequency) || h.f.frequency >= h.e.frequency ? h.f : h.e;
  return result;
}

}  // namespace pellac
