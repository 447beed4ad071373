#include "long_path.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace hf {

namespace {

constexpr double MIRROR = 300.0;        // km, both hop sets
constexpr double LONGEST_L_HOP = 3000.0;  // km
constexpr double LONGEST_M_HOP = 4000.0;  // km
constexpr double LOWEST_M_ELEVATION = 3.0;  // degrees
constexpr double FREE_SPACE_3MW = 139.6;  // dB(1 uV/m) at 1 km for 3 MW e.i.r.p.
constexpr double FIELD_OFFSET = 30.0;     // dB, of the empirical formula
constexpr double LOSS_LY = -0.17;         // dB
constexpr double MOST_FOCUSING = 15.0;    // dB
constexpr double EVENING_DECAY = 0.7945;  // fL falls by this factor an hour after dusk
constexpr int DECAY_HOURS = 3;

// Hop-distance factor of the MUF between the zero-distance and 4000 km MUFs
// (d in km), its powers taken as successive products.
constexpr std::array<double, 7> PHI_D = {2.91996868566837e-5, 8.74376851991085e-8, 2.20776941764705e-11,
                                         1.02342990689362e-13, -9.24986988833091e-17, 2.58520201885984e-20,
                                         -2.40074637494790e-24};

double hop_factor(double d) {
  double sum = 0.0, power = 1.0;
  for (double a : PHI_D) {
    power = power * d;
    sum = sum + a * power;
  }
  return sum;
}

// Weights of K for an east-west and a north-south path at the midpoint.
constexpr double W_EW = 0.1, X_EW = 1.2, Y_EW = 0.6;
constexpr double W_NS = 0.2, X_NS = 0.2, Y_NS = 0.4;

// Winter anomaly: the peak factor at 60 degrees by month, northern and
// southern hemisphere.
constexpr std::array<double, 12> WINTER_NORTH = {0.30, 0.15, 0.03, 0, 0, 0, 0, 0, 0, 0.03, 0.15, 0.30};
constexpr std::array<double, 12> WINTER_SOUTH = {0, 0, 0, 0.03, 0.15, 0.30, 0.30, 0.15, 0.03, 0, 0, 0};

double winter_anomaly(double lat, int month) {
  const double peak = (lat >= 0.0 ? WINTER_NORTH : WINTER_SOUTH)[static_cast<std::size_t>(month - 1)];
  const double a = std::fabs(lat);
  if (a <= 30.0 || a >= 90.0) return 0.0;
  if (a < 60.0) return peak * (a - 30.0) / 30.0;
  return peak * (90.0 - a) / 30.0;
}

double wrap_hour(double h) {
  double v = std::fmod(h, 24.0);
  if (v < 0.0) v += 24.0;
  return v;
}

// A value of an hourly series (index = UT hour) at UT t, linear between hours.
double at_hour(const std::array<double, 24>& series, double t) {
  const double h = wrap_hour(t);
  const int j = std::min(static_cast<int>(std::floor(h)), 23);
  const double w = h - j;
  const double a = series[static_cast<std::size_t>(j)], b = series[static_cast<std::size_t>((j + 1) % 24)];
  return w == 0.0 ? a : a + w * (b - a);
}

struct control_point_muf {
  double now = 0.0;   // fB at t
  double noon = 0.0;  // fB at the noon hour
  double least = 0.0; // smallest hourly fB
};

control_point_muf muf_of(const geo_point& p, int month, double t, double hop, const ionosphere_at& ionosphere,
                         conventions c) {
  const double phi = hop_factor(hop);
  auto fb = [&](double ut) {
    const control_ionosphere ci = ionosphere(p, ut);
    const double fz = ci.fof2 + ci.fh / 2.0;
    const double f4 = 1.1 * ci.fof2 * ci.m3000;
    return fz + (f4 - fz) * phi;
  };
  std::array<double, 24> hourly{};
  for (int j = 0; j < 24; ++j) hourly[static_cast<std::size_t>(j)] = fb(j);
  int noon = 0;
  if (c == conventions::reference) {
    double lon = std::fmod(p.lon, 360.0);
    if (lon > 180.0) lon -= 360.0;
    if (lon <= -180.0) lon += 360.0;
    noon = (static_cast<int>(std::trunc(12.0 - lon / 15.0)) - 1 + 48) % 24;
  } else {
    noon = static_cast<int>(std::floor(solar_noon(p, month, t) + 0.5)) % 24;
  }
  control_point_muf m;
  const double h = wrap_hour(t);
  m.now = h == std::floor(h) ? hourly[static_cast<std::size_t>(h) % 24] : fb(h);
  m.noon = hourly[static_cast<std::size_t>(noon)];
  m.least = *std::min_element(hourly.begin(), hourly.end());
  return m;
}

}  // namespace

double arc_length(const geo_point& tx, const geo_point& rx, bool long_way) {
  const double d = great_circle_distance(tx, rx);
  return long_way ? 2.0 * PI * EARTH_RADIUS - d : d;
}

geo_point arc_point(const geo_point& tx, const geo_point& rx, double s, bool long_way) {
  if (!long_way) return path_point(tx, rx, s);
  // Along the great circle away from rx: the destination at the angle a on
  // the reversed bearing.
  const double a = s * arc_length(tx, rx, true) / EARTH_RADIUS;
  const double b = (bearing(tx, rx) + 180.0) * DEG;
  const double phi = tx.lat * DEG;
  const double sin_lat = std::sin(phi) * std::cos(a) + std::cos(phi) * std::sin(a) * std::cos(b);
  const double lat = std::asin(std::clamp(sin_lat, -1.0, 1.0));
  // Both terms divided by cos(phi), which leaves the angle as it is but keeps
  // it defined from a pole (there it is the bearing from the meridian tx.lon).
  const double dlon = std::atan2(std::sin(b) * std::sin(a),
                                 std::cos(a) * std::cos(phi) - std::sin(phi) * std::sin(a) * std::cos(b));
  double lon = tx.lon + dlon / DEG;
  lon = std::fmod(lon + 540.0, 360.0) - 180.0;
  return {lat / DEG, lon};
}

long_path_references long_path(const geo_point& tx, const geo_point& rx, int month, double t, double r12,
                               const ionosphere_at& ionosphere, conventions c, bool long_way) {
  long_path_references lp;
  const double d = arc_length(tx, rx, long_way);
  lp.distance = d;
  auto at = [&](double s) { return arc_point(tx, rx, s, long_way); };

  // M set: hops of at most 4000 km, one more if they would leave below 3 degrees.
  int nm = static_cast<int>(std::ceil(d / LONGEST_M_HOP));
  if (nm < 1) nm = 1;
  if (mirror_elevation(d / nm, MIRROR) < LOWEST_M_ELEVATION) nm = nm + 1;
  lp.hops_m = nm;
  lp.hop_m = d / nm;
  lp.elevation_m = mirror_elevation(lp.hop_m, MIRROR);
  lp.slant_range = slant_range(nm, d, lp.elevation_m);
  lp.ct = at(1.0 / (2.0 * nm));
  lp.cr = at(1.0 - 1.0 / (2.0 * nm));
  lp.mid = at(0.5);

  // Upper reference frequency: the MUF of an M hop at CT and CR scaled by K.
  const double a = std::fmod(bearing(lp.mid, rx), 180.0);
  const double e = std::fabs(a - 90.0) / 90.0;
  const double w = (1.0 - e) * W_EW + e * W_NS, x = (1.0 - e) * X_EW + e * X_NS, y = (1.0 - e) * Y_EW + e * Y_NS;
  auto k_of = [&](const control_point_muf& m) {
    const double least = m.least / m.noon;
    return 1.2 + w * m.now / m.noon + x * (std::cbrt(m.noon / m.now) - 1.0) + y * (least * least);
  };
  const control_point_muf mt = muf_of(lp.ct, month, t, lp.hop_m, ionosphere, c);
  const control_point_muf mr = muf_of(lp.cr, month, t, lp.hop_m, ionosphere, c);
  lp.k_tx = k_of(mt);
  lp.k_rx = k_of(mr);
  lp.fm = std::min(lp.k_tx * mt.now, lp.k_rx * mr.now);
  lp.bmuf = std::min(mt.now, mr.now);
  lp.muf_point = mt.now <= mr.now ? lp.ct : lp.cr;
  lp.fh = (magnetic_field(lp.ct, MIRROR).gyrofrequency + magnetic_field(lp.cr, MIRROR).gyrofrequency) / 2.0;

  // Lower reference frequency: absorption at the 90 km crossings of hops of
  // at most 3000 km, hour by hour, with its decay after dusk.
  int nl = static_cast<int>(std::ceil(d / LONGEST_L_HOP));
  if (nl < 1) nl = 1;
  lp.hops_l = nl;
  const double dl = d / nl;
  const double elevation_l = mirror_elevation(dl, MIRROR);
  const double i90 = incidence_angle(elevation_l, PENETRATION_HEIGHT);
  const double s90 = crossing_distance(elevation_l, PENETRATION_HEIGHT);
  std::vector<geo_point> crossings;
  for (int k = 0; k < nl; ++k) {
    crossings.push_back(at((k * dl + s90) / d));
    crossings.push_back(at(((k + 1) * dl - s90) / d));
  }
  const double floor_l = std::sqrt(d / 3000.0);
  const double aw = winter_anomaly(lp.mid.lat, month);
  const double range_term = std::cos(i90) * std::log(9.5e6 / lp.slant_range);
  std::array<double, 24> fl{};
  for (int j = 0; j < 24; ++j) {
    double sum = 0.0;
    for (const geo_point& p : crossings) {
      const double chi = solar_zenith(p, month, j);
      if (chi > 0.0 && chi < 90.0) sum = sum + std::sqrt(std::cos(chi * DEG));
    }
    const double day = (5.3 * std::sqrt((1.0 + 0.009 * r12) * sum / range_term) - lp.fh) * (1.0 + aw);
    fl[static_cast<std::size_t>(j)] = std::max(day, floor_l);
  }
  // After dusk the lower reference falls by a fixed factor an hour (once a day).
  for (int j = 0; j < 24; ++j) {
    const std::size_t now = static_cast<std::size_t>(j), prev = static_cast<std::size_t>((j + 23) % 24);
    if (!(fl[prev] >= 2.0 * floor_l && fl[now] <= 2.0 * floor_l)) continue;
    const double q = fl[prev] == fl[now] ? 1.0 : (2.0 * floor_l - fl[now]) / (fl[prev] - fl[now]);
    fl[now] = EVENING_DECAY * fl[prev] * (EVENING_DECAY + (1.0 - EVENING_DECAY) * q);
    for (int k = 1; k <= DECAY_HOURS; ++k) {
      const std::size_t i = static_cast<std::size_t>((j + k) % 24), before = static_cast<std::size_t>((j + k - 1) % 24);
      fl[i] = std::max(EVENING_DECAY * fl[before], fl[i]);
    }
    break;
  }
  lp.fl = at_hour(fl, c == conventions::reference ? t + 1.0 : t);

  lp.e0 = FREE_SPACE_3MW - 20.0 * std::log10(lp.slant_range);
  lp.focusing = std::min(10.0 * std::log10(d / (EARTH_RADIUS * std::fabs(std::sin(d / EARTH_RADIUS)))),
                         MOST_FOCUSING);
  return lp;
}

double long_path_scale(const long_path_references& lp, double f) {
  const double a = (lp.fm + lp.fh) * (lp.fm + lp.fh);
  const double b = (lp.fl + lp.fh) * (lp.fl + lp.fh);
  const double c = (f + lp.fh) * (f + lp.fh);
  return 1.0 - (a / (a + b)) * (b / c + c / a);
}

double long_path_field(const long_path_references& lp, double f, double power, double gain) {
  return lp.e0 * long_path_scale(lp, f) - FIELD_OFFSET + power + gain + lp.focusing - LOSS_LY;
}

double blended_field(double es, double el, double distance) {
  const double u = (distance - SHORT_PATH_REACH) / (LONG_PATH_ALONE - SHORT_PATH_REACH);
  const double s = std::isnan(es) ? 0.0 : std::pow(10.0, es / 100.0);
  return 100.0 * std::log10(s + u * (std::pow(10.0, el / 100.0) - s));
}

}  // namespace hf
