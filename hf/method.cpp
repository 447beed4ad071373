#include "method.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "method_tables.h"

namespace hf {

namespace {

// Marks a sunrise or sunset that doesn't exist; comparisons with it are false, which
// critical_frequency_e relies on.
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

struct unit_vector {
  double x, y, z;
};

// Earth-centred axes: x points to latitude 0, longitude 0, and z to the north pole.
unit_vector to_vector(const geo_point& p) {
  const double phi = p.lat * DEG, lam = p.lon * DEG;
  return {std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
}

// Central angle (radians) between two points.
double central_angle(const geo_point& a, const geo_point& b) {
  const unit_vector u = to_vector(a), v = to_vector(b);
  // The angle comes from the cross product (sine) and dot product (cosine) together, which stays
  // accurate for very close points, where an arc cosine of the dot product alone would lose
  // digits.
  const double cx = u.y * v.z - u.z * v.y, cy = u.z * v.x - u.x * v.z, cz = u.x * v.y - u.y * v.x;
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), u.x * v.x + u.y * v.y + u.z * v.z);
}

// fmod keeps the sign of its argument, so negative hours need the extra turn: -1 becomes 23, and
// 25 becomes 1.
double wrap24(double h) {
  double v = std::fmod(h, 24.0);
  if (v < 0.0) v += 24.0;
  return v;
}

// Day number of the 15th of the month at UT t; June is day 152 + 15 as in the reference.
constexpr double MONTH_START_DAY[12] = {0, 31, 59, 90, 120, 152, 181, 212, 243, 273, 304, 334};

// Guards the tables indexed by month - 1, so it must run before any such lookup.
void check_month(int month) {
  if (month < 1 || month > 12) throw std::out_of_range("month outside 1..12");
}

// A negative cosine with a fractional power would give NaN; the callers keep the angle within 90
// degrees.
double cos_power(double angle_deg, double p) { return std::pow(std::cos(angle_deg * DEG), p); }

}  // namespace

double great_circle_distance(const geo_point& a, const geo_point& b) {
  return EARTH_RADIUS * central_angle(a, b);
}

// Initial bearing from a towards b, clockwise from north. atan2 gives -180 to 180, so a westward
// -90 is returned as 270.
double bearing(const geo_point& a, const geo_point& b) {
  const double p1 = a.lat * DEG, p2 = b.lat * DEG, dl = (b.lon - a.lon) * DEG;
  const double y = std::sin(dl) * std::cos(p2);
  const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
  double az = std::atan2(y, x) / DEG;
  if (az < 0.0) az += 360.0;
  return az;
}

// Spherical interpolation along the great circle: s = 0 gives a, s = 1 gives b, and equal steps of
// s are equal distances.
geo_point path_point(const geo_point& a, const geo_point& b, double s) {
  const double theta = central_angle(a, b);
  // Coinciding points would make both weights 0 / 0.
  if (theta == 0.0) return a;
  const unit_vector u = to_vector(a), v = to_vector(b);
  const double wa = std::sin((1.0 - s) * theta) / std::sin(theta);
  const double wb = std::sin(s * theta) / std::sin(theta);
  const double x = wa * u.x + wb * v.x, y = wa * u.y + wb * v.y, z = wa * u.z + wb * v.z;
  return {std::atan2(z, std::sqrt(x * x + y * y)) / DEG, std::atan2(y, x) / DEG};
}

// ---- Sun ----------------------------------------------------------------

sun_position sun_at(int month, double t) {
  check_month(month);
  constexpr double A = 0.98565327;  // degrees per day
  // Fractional day of the year: January at t = 12 gives 0 + 15 + 0.5 = 15.5.
  const double n = MONTH_START_DAY[month - 1] + 15.0 + t / 24.0;
  const double lam = A * (n - 2.0) * DEG;
  const double nu = lam + 1.915169 * DEG * std::sin(lam);
  double eps = A * (n - 80.0);
  // Brings eps into the -90 to 90 range that atan returns, so eps - beta is a small difference and
  // not half a turn out. July at t = 0 has n = 196 and eps of about 114.3, which becomes -65.7.
  if (eps >= 270.0) {
    eps -= 360.0;
  } else if (eps >= 90.0) {
    eps -= 180.0;
  }
  const double beta = std::atan(std::cos(23.45 * DEG) * std::tan(eps * DEG)) / DEG;
  sun_position s;
  // The result is in minutes of time. lam and nu are in radians and eps and beta in degrees, hence
  // the one division by DEG.
  s.equation_of_time = 3.98891967 * ((eps - beta) + (lam - nu) / DEG);
  s.declination =
      std::asin(std::sin(23.45 * DEG) * std::sin(lam + 0.016713 * std::sin(lam) - 78.746118 * DEG)) / DEG;
  return s;
}

double solar_zenith(const geo_point& p, int month, double t) {
  const sun_position s = sun_at(month, t);
  // Hour angle: 15 degrees per hour plus longitude, zero at local solar noon. Four minutes equal
  // one degree, so the equation of time is divided by 4. No wrapping is needed because only the
  // cosine is used.
  const double h = (15.0 * t + p.lon + s.equation_of_time / 4.0 - 180.0) * DEG;
  const double phi = p.lat * DEG, dec = s.declination * DEG;
  const double c = std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(h);
  // Rounding can push c just past 1 with the sun overhead, and acos would then return NaN.
  return std::acos(std::clamp(c, -1.0, 1.0)) / DEG;
}

double solar_noon(const geo_point& p, int month, double t) {
  const sun_position s = sun_at(month, t);
  // Works in minutes, four per degree of longitude: at 30 degrees east with a zero equation of
  // time, noon is (720 - 120) / 60 = 10 UT.
  return wrap24((720.0 - 4.0 * p.lon - s.equation_of_time) / 60.0);
}

double noon_zenith(const geo_point& p, int month, double t) {
  return solar_zenith(p, month, solar_noon(p, month, t));
}

sun_times sunrise_sunset(const geo_point& p, int month, double t) {
  const sun_position s = sun_at(month, t);
  const double phi = p.lat * DEG, dec = s.declination * DEG;
  const double c = std::cos(90.833 * DEG) / (std::cos(phi) * std::cos(dec)) - std::tan(phi) * std::tan(dec);
  // Outside this range the sun doesn't cross the 90.833 degree zenith that day. The negated test
  // also catches a NaN.
  if (!(c >= -1.0 && c <= 1.0)) return {NAN_VALUE, NAN_VALUE};
  const double h0 = std::acos(c) / DEG;
  // h0 is half the day length in degrees. At longitude 0 with h0 = 90 this gives 6 and 18; at
  // longitude 150 it gives 20 and 8, so set can be smaller than rise in UT.
  return {wrap24((720.0 - 4.0 * (p.lon + h0) - s.equation_of_time) / 60.0),
          wrap24((720.0 - 4.0 * (p.lon - h0) - s.equation_of_time) / 60.0)};
}

// ---- Ionosphere and field ----------------------------------------------

double critical_frequency_e(const geo_point& p, int month, double t, double r12, conventions c) {
  // Higher sunspot numbers have no further effect beyond MAX_R12.
  const double r = std::min(r12, MAX_R12);
  const double phi = p.lat;
  const double phi12 = 63.7 + 0.728 * r + 0.00089 * r * r;
  const double a = 1.0 + 0.0094 * (phi12 - 66.0);
  const double dec = sun_at(month, t).declination;
  // The latitude formulas for m and cc change at 32 degrees, where both pairs nearly meet: m is
  // about -0.30 and cc about 121 to 122 on either side.
  const bool tropical = std::fabs(phi) < 32.0;
  const double m = tropical ? -1.93 + 1.92 * std::cos(phi * DEG) : 0.11 - 0.49 * std::cos(phi * DEG);
  // Holding the angle at 80 degrees keeps the cosine at 0.17 or more, so the power below stays
  // finite.
  const double nn = std::fabs(phi - dec) < 80.0 ? phi - dec : 80.0;
  const double b = cos_power(nn, m);
  const double cc = tropical ? 23.0 + 116.0 * std::cos(phi * DEG) : 92.0 + 35.0 * std::cos(phi * DEG);
  const double p_exp = std::fabs(phi) <= 12.0 ? 1.31 : 1.2;
  const double chi = solar_zenith(p, month, t);
  double d;
  if (chi <= 73.0) {
    d = cos_power(chi, p_exp);
  } else if (chi < 90.0) {
    const double x = chi - 50.0;
    const double x2 = x * x, x4 = x2 * x2;
    // The correction grows steeply: about 0.05 degrees at chi = 73, so the branches join closely,
    // and about 4.1 at 90, so the cosine stays positive up to the horizon.
    d = cos_power(chi - 6.27e-13 * (x4 * x4), p_exp);
  } else {
    // Night: decay since sunset, or the zenith-angle term alone in polar night.
    const double night_floor = std::pow(0.072, p_exp);
    const bool winter_north = month == 11 || month == 12 || month == 1;
    const bool winter_south = month == 5 || month == 6 || month == 7;
    constexpr double POLAR = 72.5622;
    // The conventions differ only in the southern test: from May to July, reference takes every
    // latitude below +72.5622, the other only those below -72.5622.
    const bool polar = (winter_north && phi > POLAR) ||
                       (winter_south && (c == conventions::reference ? phi < POLAR : phi < -POLAR));
    // The exponent is zero at chi = 90, so this term starts at night_floor and falls as the sun
    // sinks.
    const double zenith_term = night_floor * std::exp(25.2 - 0.28 * chi);
    if (polar) {
      d = zenith_term;
    } else {
      const sun_times st = sunrise_sunset(p, month, t);
      const double clock = c == conventions::reference ? std::fmod(t + 1.0, 24.0) : wrap24(t);
      // h stays 0 when it isn't night by the clock. Missing sunrise and sunset are NaN, make both
      // tests false and end here too, which leaves d at night_floor.
      double h = 0.0;
      // If sunset comes before sunrise in UT, the night is one interval; otherwise it spans
      // midnight. With rise 6 and set 18, clock 2 is night and wrap24(2 - 18) gives 8 hours since
      // sunset.
      const bool night = st.set < st.rise ? (clock > st.set && clock < st.rise)
                                          : (clock > st.set || clock < st.rise);
      if (night) h = wrap24(clock - st.set);
      d = std::max(night_floor * std::exp(-1.4 * h), zenith_term);
    }
  }
  // Lower limit for the result, depending on solar activity alone: with r = 0, phi12 is 63.7 and
  // the limit is about 0.38 after the fourth root.
  const double floor_term = 0.004 * (1.0 + 0.021 * phi12) * (1.0 + 0.021 * phi12);
  return std::max(std::pow(a * b * cc * d, 0.25), std::pow(floor_term, 0.25));
}

// Sums a spherical harmonic series to degree 6 for three field components at the given height,
// then derives dip and gyrofrequency from them.
field_values magnetic_field(const geo_point& p, double height) {
  const double phi = p.lat * DEG, lam = p.lon * DEG;
  const double sp = std::sin(phi), cp = std::cos(phi);
  double P[7][7] = {}, dP[7][7] = {};  // [m][n]
  P[0][0] = 1.0;
  // P holds the Legendre functions and dP their derivatives with respect to colatitude. Degrees
  // must rise, since each one is built from the two before it.
  for (int n = 1; n <= 6; ++n) {
    for (int m = 0; m <= n; ++m) {
      if (m == n) {
        P[n][n] = cp * P[n - 1][n - 1];
        dP[n][n] = cp * dP[n - 1][n - 1] + sp * P[n - 1][n - 1];
      } else if (n == 1) {
        P[0][1] = sp;
        dP[0][1] = -cp;
      } else {
        const double k = (static_cast<double>((n - 1) * (n - 1)) - m * m) /
                         (static_cast<double>(2 * n - 1) * (2 * n - 3));
        // Degree n - 2 has no order above n - 2, so those terms are taken as zero.
        const double p2 = m <= n - 2 ? P[m][n - 2] : 0.0, dp2 = m <= n - 2 ? dP[m][n - 2] : 0.0;
        P[m][n] = sp * P[m][n - 1] - k * p2;
        dP[m][n] = sp * dP[m][n - 1] - cp * P[m][n - 1] - k * dp2;
      }
    }
  }
  const double a = EARTH_RADIUS / (EARTH_RADIUS + height);
  double an = a * a;  // a^(n+2) for n = 0
  double x = 0.0, y = 0.0, z = 0.0;
  // idx walks the coefficient tables by degree and then by order, from m = 0 to n: entries 0 and 1
  // are degree 1, entries 2 to 4 degree 2, 27 in all. The tables must keep this order.
  int idx = 0;
  for (int n = 1; n <= 6; ++n) {
    an = an * a;
    double sz = 0.0, sx = 0.0, sy = 0.0;
    for (int m = 0; m <= n; ++m, ++idx) {
      const double g = tables::FIELD_G[idx], h = tables::FIELD_H[idx];
      const double cm = std::cos(m * lam), sm = std::sin(m * lam);
      const double cnm = g * cm + h * sm, snm = g * sm - h * cm;
      sz += P[m][n] * cnm;
      sx += dP[m][n] * cnm;
      sy += m * P[m][n] * snm;
    }
    z += an * (n + 1) * sz;
    x -= an * sx;
    y += an * sy;
  }
  // The east-west series lacks its division by the cosine of latitude, which is applied once here.
  const double yc = y / cp;
  field_values f;
  // The dip carries the sign of z; the callers in this file use only its magnitude.
  f.dip = std::atan(z / std::sqrt(x * x + yc * yc)) / DEG;
  f.gyrofrequency = 2.8 * std::sqrt(x * x + yc * yc + z * z);
  return f;
}

double geomagnetic_latitude(const geo_point& p) {
  constexpr double POLE_LAT = 78.5, POLE_LON = -68.2;
  // This is the cosine of the angle from the dipole pole, which equals the sine of the geomagnetic
  // latitude; at the pole itself the result is 90.
  const double s = std::sin(p.lat * DEG) * std::sin(POLE_LAT * DEG) +
                   std::cos(p.lat * DEG) * std::cos(POLE_LAT * DEG) * std::cos((p.lon - POLE_LON) * DEG);
  return std::asin(std::clamp(s, -1.0, 1.0)) / DEG;
}

// ---- Geometry of the straight-line method -------------------------------

double incidence_angle(double elevation, double height) {
  // The sine rule in the triangle of Earth's centre, ground point and layer. The elevation is in
  // degrees but the result is in radians, as the callers' cosines expect.
  return std::asin(EARTH_RADIUS * std::cos(elevation * DEG) / (EARTH_RADIUS + height));
}

double mirror_elevation(double hop_length, double hr) {
  // psi is the central angle of half a hop. Longer hops give lower elevations, and a negative
  // result means the mirror point is below the horizon.
  const double psi = hop_length / (2.0 * EARTH_RADIUS);
  return std::atan(1.0 / std::tan(psi) - (EARTH_RADIUS / (EARTH_RADIUS + hr)) / std::sin(psi)) / DEG;
}

double slant_range(int hops, double distance, double elevation) {
  const double psi = distance / hops / (2.0 * EARTH_RADIUS);
  // Each hop has two equal legs up to the mirror and down, which the sine rule gives from psi and
  // the elevation; all hops are taken as alike.
  return hops * std::fabs(2.0 * EARTH_RADIUS * std::sin(psi) / std::cos(elevation * DEG + psi));
}

double crossing_distance(double elevation, double height) {
  // Ground distance from the end of a hop to the point below where the ray crosses this height.
  // The triangle's angles leave the central angle as 90 degrees minus elevation minus incidence.
  return EARTH_RADIUS * (PI / 2.0 - elevation * DEG - incidence_angle(elevation, height));
}

std::vector<geo_point> method_penetration_points(const geo_point& tx, const geo_point& rx, int hops,
                                                 double elevation) {
  const double distance = great_circle_distance(tx, rx);
  const double d = distance / hops;
  // The ray crosses the height twice per hop, at s90 from either end, so 2 * hops points come out
  // in path order. Two hops over 3000 km with s90 = 300 give 300, 1200, 1800 and 2700 km.
  const double s90 = crossing_distance(elevation, PENETRATION_HEIGHT);
  std::vector<geo_point> points;
  for (int k = 0; k < hops; ++k) {
    points.push_back(path_point(tx, rx, (k * d + s90) / distance));
    points.push_back(path_point(tx, rx, ((k + 1) * d - s90) / distance));
  }
  return points;
}

// ---- Loss terms ---------------------------------------------------------

double free_space_loss(double f, double path_km) {
  return 32.45 + 20.0 * std::log10(f) + 20.0 * std::log10(path_km);
}

double noon_absorption_factor(double abs_lat, int month) {
  check_month(month);
  // Months share columns symmetrically around midyear: December with January, May with August, and
  // June with July.
  constexpr int COLUMN[12] = {0, 1, 2, 3, 4, 5, 5, 4, 6, 7, 8, 0};
  // The limit keeps i at 27 or less, so row i + 1 stays in reach. Latitude 41 gives i = 16 and w =
  // 0.4.
  const double a = std::min(std::fabs(abs_lat), 69.99);
  const int i = static_cast<int>(a / 2.5);
  const double w = (a - 2.5 * i) / 2.5;
  const int col = COLUMN[month - 1];
  const double lo = tables::NOON_ABSORPTION[i][col], hi = tables::NOON_ABSORPTION[i + 1][col];
  return lo + w * (hi - lo);
}

double diurnal_exponent(double dip, double lat, int month) {
  check_month(month);
  int m = month;
  // Shifts southern months by half a year: 1 becomes 7 and 12 becomes 6.
  if (lat < 0.0) m = (m + 5) % 12 + 1;
  const tables::exponent_row& row = tables::DIURNAL_EXPONENT[m - 1];
  const double chi_m = std::min(std::fabs(std::atan(dip * DEG / std::sqrt(std::cos(lat * DEG)))) / DEG, 70.0);
  const double* a;
  double u;
  // Each side of row.pm has its own polynomial, with u scaled to run from -1 to 1 over its range;
  // at row.pm itself the lower one is used with u = 1.
  if (chi_m > row.pm) {
    u = -1.0 + 2.0 * (chi_m - row.pm) / (70.0 - row.pm);
    a = row.above;
  } else {
    u = -1.0 + 2.0 * chi_m / row.pm;
    a = row.below;
  }
  double p = a[0], uk = 1.0;
  for (int k = 1; k <= 6; ++k) {
    uk = uk * u;
    p += a[k] * uk;
  }
  return p;
}

// The factor is scaled to 1 for ratios above 10. Both polynomials are capped at 0.53, or about
// 1.56 after scaling, and the second meets the linear piece at 0.36 for t = 2.2.
double penetration_factor(double ratio) {
  const double t = ratio;
  double phi;
  if (t < 0.0) {
    phi = 0.0;
  } else if (t <= 1.0) {
    const double x = (t - 0.475) / 0.475;
    phi = std::min((((((((-0.093 * x + 0.04) * x + 0.127) * x - 0.027) * x + 0.044) * x + 0.159) * x + 0.225)),
                   0.53);
  } else if (t <= 2.2) {
    const double x = (t - 1.65) / 0.55;
    phi = std::min((((((((0.043 * x - 0.07) * x - 0.027) * x + 0.034) * x + 0.054) * x - 0.049) * x + 0.375)),
                   0.53);
  } else if (t <= 10.0) {
    phi = 0.34 + (10.0 - t) * 0.02 / 7.8;
  } else {
    phi = 0.34;
  }
  return phi / 0.34;
}

double absorption_loss(const absorption_inputs& in) {
  const double r = std::min(in.r12, MAX_R12);
  const double cos_i = std::cos(incidence_angle(in.elevation, INCIDENCE_HEIGHT));
  // The equivalent vertical frequency of the slanted ray, compared with foE at each point below.
  const double fv = in.frequency * cos_i;
  double sum = 0.0;
  for (const geo_point& pt : in.points) {
    // At 102 degrees the scaled angle is 89.9, so the cosine stays positive through the night.
    const double chi = std::min(solar_zenith(pt, in.month, in.t), 102.0);
    const double chi_noon = noon_zenith(pt, in.month, in.t);
    const double foe = critical_frequency_e(pt, in.month, in.t, r, in.c);
    const double p = diurnal_exponent(magnetic_field(pt, 100.0).dip, pt.lat, in.month);
    // Below 0.02 of its noon value the diurnal factor is held there (also where
    // cos turns negative and the power is not a number).
    const double fchi = std::fmax(std::pow(std::cos(0.881 * chi * DEG), p), 0.02);
    const double fnoon = std::fmax(std::pow(std::cos(0.881 * chi_noon * DEG), p), 0.02);
    sum += noon_absorption_factor(std::fabs(pt.lat), in.month) * penetration_factor(fv / foe) * fchi / fnoon;
  }
  const double at = in.points.empty() ? 0.0 : sum / static_cast<double>(in.points.size());
  const double ff = in.frequency + in.fl;
  // The point average stands for one crossing pair, so it is multiplied by hops; dividing by cos_i
  // accounts for the slanted path through the layer.
  return in.hops * (1.0 + 0.0067 * r) * at / (ff * ff * cos_i);
}

// The loss jumps at the MUF, from 0 to at least 5 dB, or 8 dB for F modes over 3000 km. At f / fb
// = 1.25, x is 0.25: E and shorter F paths lose 23 dB, longer F paths 25.5 dB.
double above_muf_loss(double f, double fb, layer_class layer, double distance) {
  if (!(f > fb)) return 0.0;
  const double x = f / fb - 1.0;
  if (layer == layer_class::e) return std::min(46.0 * std::sqrt(x) + 5.0, 58.0);
  if (distance <= 3000.0) return std::min(36.0 * std::sqrt(x) + 5.0, 60.0);
  return std::min(70.0 * x + 8.0, 80.0);
}

// Only the reflections between hops count: one hop loses nothing, three hops lose 4 dB.
double ground_loss(int hops) { return 2.0 * (hops - 1); }

double auroral_loss(const std::vector<geo_point>& control_points, double hop_length, int month, double t,
                    double midpoint_lon, conventions c) {
  check_month(month);
  if (control_points.empty()) return 0.0;
  double lt;
  if (c == conventions::reference) {
    // The reference convention truncates both the longitude shift and the local hour to whole
    // hours; the other keeps fractions and wraps negative hours.
    lt = std::trunc(std::fmod(t + std::trunc(midpoint_lon / 15.0), 24.0));
  } else {
    lt = wrap24(t + midpoint_lon / 15.0);
  }
  // Bins 01-04, 04-07, ..., 19-22, 22-01 (lower bounds inclusive); a negative
  // reference local time falls in the last.
  const int column = (lt >= 1.0 && lt < 22.0) ? static_cast<int>((lt - 1.0) / 3.0) : 7;
  const int table = hop_length <= 2500.0 ? 0 : 1;
  double sum = 0.0;
  for (const geo_point& p : control_points) {
    const double band = std::fabs(geomagnetic_latitude(p));
    // A point this far from the auroral zone adds no loss but still counts in the mean.
    if (band < 42.5) continue;
    // Rows are 5 degrees wide, counted down from 77.5: band 77 gives row 1, and 42.5 gives row 7.
    const int row = band >= 77.5 ? 0 : static_cast<int>(std::ceil((77.5 - band) / 5.0));
    // Winter Dec-Feb, summer Jun-Aug in the north; swapped in the south.
    int season = 1;
    if (month == 12 || month == 1 || month == 2) season = 0;
    if (month >= 6 && month <= 8) season = 2;
    // 2 - season exchanges winter 0 and summer 2; the middle season needs no swap.
    if (p.lat < 0.0 && season != 1) season = 2 - season;
    sum += tables::AURORAL_LOSS[table][season][row][column];
  }
  return sum / static_cast<double>(control_points.size());
}

// ---- Path ---------------------------------------------------------------

namespace {

double propagation_b(double m3000, double x) {
  return m3000 - 0.124 + (m3000 * m3000 - 4.0) * (0.0215 + 0.005 * std::sin(7.854 / x - 1.9635));
}

double uncapped_dmax(double fof2, double foe, double m3000) {
  // The floor of 2 keeps the inverse powers of x from growing without limit when foF2 is close to
  // foE.
  const double x = std::max(fof2 / foe, 2.0);
  const double b = propagation_b(m3000, x);
  const double x2 = x * x, x4 = x2 * x2, x6 = x4 * x2;
  return 4780.0 + (12610.0 + 2140.0 / x2 - 49720.0 / x4 + 688900.0 / x6) * (1.0 / b - 0.303);
}

// Runs from 0 at z = 1, a hop of zero length, to 1 at z = -1, a hop of the maximum length.
double distance_factor(double z) {
  const double z2 = z * z, z3 = z2 * z, z4 = z3 * z, z5 = z4 * z, z6 = z5 * z;
  return 0.74 - 0.591 * z - 0.424 * z2 - 0.090 * z3 + 0.088 * z4 + 0.181 * z5 + 0.096 * z6;
}

}  // namespace

double dmax(double fof2, double foe, double m3000) {
  return std::min(uncapped_dmax(fof2, foe, m3000), LONGEST_HOP);
}

double dmax_uncapped(double fof2, double foe, double m3000) { return uncapped_dmax(fof2, foe, m3000); }

double f2_muf(double hop_length, const control_ionosphere& cp, double cp_dmax) {
  const double x = std::max(cp.fof2 / cp.foe, 2.0);
  const double b = propagation_b(cp.m3000, x);
  // The hop is capped for the distance factor only. The gyrofrequency term uses the full length
  // and turns negative beyond cp_dmax.
  const double d = std::min(hop_length, cp_dmax);
  const double cd = distance_factor(1.0 - 2.0 * d / cp_dmax);
  // Dividing by the value at 3000 km makes the ratio 1 there, so b is the multiplier of foF2 for
  // that distance. A hop of zero length leaves fof2 + fh / 2.
  const double c3000 = distance_factor(1.0 - 2.0 * 3000.0 / cp_dmax);
  return (1.0 + (cd / c3000) * (b - 1.0)) * cp.fof2 + (cp.fh / 2.0) * (1.0 - hop_length / cp_dmax);
}

double f2_basic_muf(int hops, int lowest_hops, double distance, double path_dmax,
                    const control_ionosphere& mid, const control_ionosphere& near_tx,
                    const control_ionosphere& near_rx) {
  // Up to path_dmax the midpoint ionosphere alone decides; longer paths take the weaker of the two
  // ends.
  if (distance <= path_dmax) return f2_muf(distance / hops, mid, path_dmax);
  const double d0 = distance / lowest_hops;
  const double base = std::min(f2_muf(d0, near_tx, path_dmax), f2_muf(d0, near_rx, path_dmax));
  if (hops == lowest_hops) return base;
  // Higher-order modes scale the lowest mode's MUF by how a control point's MUF changes with hop
  // length, using that point's own uncapped distance limit. The smaller ratio of the two ends is
  // applied.
  auto ratio = [&](const control_ionosphere& cp) {
    const double own = uncapped_dmax(cp.fof2, cp.foe, cp.m3000);
    return f2_muf(distance / hops, cp, own) / f2_muf(d0, cp, own);
  };
  return base * std::min(ratio(near_tx), ratio(near_rx));
}

double extraordinary_term(int hops, int lowest_hops, double distance, double path_dmax,
                          const control_ionosphere& mid, const control_ionosphere& near_tx,
                          const control_ionosphere& near_rx) {
  auto without_field = [](control_ionosphere c) {
    c.fh = 0.0;
    return c;
  };
  const double with = f2_basic_muf(hops, lowest_hops, distance, path_dmax, mid, near_tx, near_rx);
  const double without = f2_basic_muf(hops, lowest_hops, distance, path_dmax, without_field(mid),
                                      without_field(near_tx), without_field(near_rx));
  return std::max(0.0, with - without);
}

double transition_basic_muf(int lowest_hops, double distance, const control_ionosphere& near_tx,
                            const control_ionosphere& near_rx) {
  const double d0 = distance / lowest_hops;
  return std::min(f2_muf(d0, near_tx, dmax(near_tx.fof2, near_tx.foe, near_tx.m3000)),
                  f2_muf(d0, near_rx, dmax(near_rx.fof2, near_rx.foe, near_rx.m3000)));
}

double e_basic_muf(double foe, double elevation) {
  // The secant law: the more obliquely the ray meets the layer, the higher the frequency it
  // returns.
  return foe / std::cos(incidence_angle(elevation, E_MIRROR_HEIGHT));
}

std::vector<geo_point> control_points(const geo_point& tx, const geo_point& rx, layer_class layer,
                                      double path_dmax, double d0) {
  const double distance = great_circle_distance(tx, rx);
  auto at = [&](double km) { return path_point(tx, rx, km / distance); };
  // Up to 2000 km the two points 1000 km from the ends would meet or cross, so the midpoint alone
  // is used.
  if (distance <= 2000.0) return {at(distance / 2.0)};
  if (distance <= path_dmax || layer == layer_class::e)
    return {at(1000.0), at(distance / 2.0), at(distance - 1000.0)};
  // Long F paths add the middles of the first and last hop of length d0. For 9000 km and d0 = 3000
  // the points lie at 1000, 1500, 4500, 7500 and 8000 km.
  return {at(1000.0), at(d0 / 2.0), at(distance / 2.0), at(distance - d0 / 2.0), at(distance - 1000.0)};
}

double longitudinal_gyrofrequency(const std::vector<geo_point>& points) {
  if (points.empty()) return 0.0;
  double sum = 0.0;
  for (const geo_point& p : points) {
    const field_values f = magnetic_field(p, 100.0);
    // The component along the field's vertical direction, as a magnitude, so that points in
    // opposite hemispheres don't cancel in the mean.
    sum += std::fabs(f.gyrofrequency * std::sin(f.dip * DEG));
  }
  return sum / static_cast<double>(points.size());
}

// ---- One mode -------------------------------------------------------------

path_context make_path(const geo_point& tx, const geo_point& rx, int month, double t, double r12,
                       double path_dmax, double d0, conventions c) {
  check_month(month);
  path_context p;
  p.tx = tx;
  p.rx = rx;
  p.month = month;
  p.t = t;
  p.r12 = r12;
  p.distance = great_circle_distance(tx, rx);
  p.dmax = path_dmax;
  p.d0 = d0;
  p.c = c;
  return p;
}

mode_geometry method_geometry(const path_context& path, int hops, layer_class layer, double elevation,
                              double muf) {
  mode_geometry m;
  m.hops = hops;
  m.layer = layer;
  // Launch and arrival angles are equal because the mirror model makes all hops identical and
  // symmetric.
  m.launch_elevation = elevation;
  m.arrival_elevation = elevation;
  m.path_length = slant_range(hops, path.distance, elevation);
  m.penetration = method_penetration_points(path.tx, path.rx, hops, elevation);
  m.muf = muf;
  return m;
}

mode_losses mode_loss(const path_context& path, const mode_geometry& mode, double f) {
  // Two sets of points are in use: control points give the gyrofrequency and auroral loss, while
  // the mode's penetration points give the absorption.
  const std::vector<geo_point> cps = control_points(path.tx, path.rx, mode.layer, path.dmax, path.d0);
  absorption_inputs a;
  a.frequency = f;
  a.hops = mode.hops;
  a.elevation = mode.launch_elevation;
  a.r12 = path.r12;
  a.month = path.month;
  a.t = path.t;
  a.fl = longitudinal_gyrofrequency(cps);
  a.points = mode.penetration;
  a.c = path.c;
  const geo_point mid = path_point(path.tx, path.rx, 0.5);
  mode_losses l;
  l.free_space = free_space_loss(f, mode.path_length);
  l.absorption = absorption_loss(a);
  l.above_muf = above_muf_loss(f, mode.muf, mode.layer, path.distance);
  l.ground = ground_loss(mode.hops);
  l.auroral = auroral_loss(cps, path.distance / mode.hops, path.month, path.t, mid.lon, path.c);
  l.basic = l.free_space + l.absorption + l.above_muf + l.ground + l.auroral + l.other;
  return l;
}

// ---- Field strength and power -------------------------------------------

double field_strength(double power_dbkw, double gain, double f, double basic_loss) {
  // The frequency term offsets the one inside free_space_loss, so the free-space field doesn't
  // vary with frequency.
  return FIELD_CONSTANT + power_dbkw + gain + 20.0 * std::log10(f) - basic_loss;
}

double received_power(double field, double gain, double f) {
  return field + gain - 20.0 * std::log10(f) - POWER_CONSTANT;
}

double power_sum(const std::vector<double>& db) {
  double s = 0.0;
  // Decibels are added as powers: two values of 10 give about 13. An empty list gives minus
  // infinity.
  for (double v : db) s += std::pow(10.0, v / 10.0);
  return 10.0 * std::log10(s);
}

}  // namespace hf
