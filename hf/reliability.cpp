#include "reliability.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "decile_tables.h"
#include "long_path.h"

namespace hf {

namespace {

// Within the hour the signal spreads by these deviations (dB) about its median.
constexpr double WITHIN_HOUR_UPPER = 5.0, WITHIN_HOUR_LOWER = 8.0;

// Day-to-day deviations (dB) by the class of f / fb: classes up to and
// including these bounds, the last beyond 4.
constexpr std::array<double, 9> RATIO_BOUNDS = {0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 3.0, 4.0};
constexpr std::array<double, 10> UPPER_MID = {6, 8, 12, 13, 12, 9, 9, 8, 7, 7};
constexpr std::array<double, 10> LOWER_MID = {8, 12, 13, 10, 8, 8, 8, 7, 6, 5};
constexpr std::array<double, 10> UPPER_HIGH = {9, 11, 12, 13, 12, 9, 9, 8, 7, 7};
constexpr std::array<double, 10> LOWER_HIGH = {11, 16, 17, 13, 11, 11, 11, 9, 8, 7};

constexpr double HIGH_GEOMAGNETIC = 60.0;  // degrees
constexpr double HIGH_LATITUDE_MIN_PATH = 2000.0, HIGH_LATITUDE_END = 1000.0;  // km
constexpr double HIGH_LATITUDE_STEP = 100.0;  // km

int r12_class(double r12) {
  if (r12 < 50.0) return 0;
  return r12 <= 100.0 ? 1 : 2;
}

const decile_row& decile_row_of(int decile, path_season season, int r12c, int abs_lat) {
  for (const decile_row& r : FOF2_DECILES)
    if (r.decile == decile && r.season == static_cast<int>(season) && r.r12_class == r12c && r.abs_lat == abs_lat)
      return r;
  throw std::logic_error("foF2 decile table: row missing");
}

double table_factor(int decile, double abs_lat, double hour, path_season season, int r12c) {
  const double y = std::fmin(std::fabs(abs_lat), 90.0) / 5.0;
  const int i0 = static_cast<int>(std::floor(y));
  const int i1 = std::min(i0 + 1, 18);
  const double wy = y - i0;
  double h = std::fmod(hour, 24.0);
  if (h < 0.0) h += 24.0;
  const int j0 = std::min(static_cast<int>(std::floor(h)), 23), j1 = (j0 + 1) % 24;
  const double wh = h - j0;
  const decile_row& a = decile_row_of(decile, season, r12c, 5 * i0);
  const decile_row& b = decile_row_of(decile, season, r12c, 5 * i1);
  const double at_a = a.hour[j0] + wh * (a.hour[j1] - a.hour[j0]);
  const double at_b = b.hour[j0] + wh * (b.hour[j1] - b.hour[j0]);
  return at_a + wy * (at_b - at_a);
}

double power_of(double db) { return std::pow(10.0, db / 10.0); }

}  // namespace

path_season season_of(const geo_point& midpoint, int month) {
  const bool north = midpoint.lat >= 0.0;
  if (month == 11 || month == 12 || month == 1 || month == 2) return north ? path_season::winter : path_season::summer;
  if (month >= 5 && month <= 8) return north ? path_season::summer : path_season::winter;
  return path_season::equinox;
}

decile_factors f2_muf_deciles(double abs_lat, double hour, path_season season, double r12) {
  const int k = r12_class(r12);
  return {table_factor(0, abs_lat, hour, season, k), table_factor(1, abs_lat, hour, season, k)};
}

double support_probability(double f, double fb, const decile_factors& d) {
  if (f < fb) return std::fmin(1.3 - 0.8 / (1.0 + (1.0 - f / fb) / (1.0 - d.lower)), 1.0);
  return std::fmax(0.8 / (1.0 + (f / fb - 1.0) / (d.upper - 1.0)) - 0.3, 0.0);
}

deviations day_to_day_deviations(double f, double fb, bool high_latitude) {
  const double ratio = f / fb;
  if (std::isnan(ratio)) return {ratio, ratio};
  std::size_t k = 0;
  while (k < RATIO_BOUNDS.size() && ratio > RATIO_BOUNDS[k]) ++k;
  return high_latitude ? deviations{UPPER_HIGH[k], LOWER_HIGH[k]} : deviations{UPPER_MID[k], LOWER_MID[k]};
}

deviations signal_deviations(const deviations& d) {
  return {std::sqrt(d.upper * d.upper + WITHIN_HOUR_UPPER * WITHIN_HOUR_UPPER),
          std::sqrt(d.lower * d.lower + WITHIN_HOUR_LOWER * WITHIN_HOUR_LOWER)};
}

deviations snr_deviations(const deviations& d, const noise_budget& n) {
  const noise_term terms[3] = {n.atmospheric, n.man_made, n.galactic};
  double median = 0.0, quiet = 0.0, loud = 0.0;
  for (const noise_term& t : terms) {
    median = median + power_of(t.fa);
    quiet = quiet + power_of(t.fa - t.lower);
    loud = loud + power_of(t.fa + t.upper);
  }
  // Low noise drives the SNR's upper decile, loud noise its lower.
  const double down = 10.0 * std::log10(median / quiet), up = 10.0 * std::log10(loud / median);
  return {std::sqrt(down * down + d.upper * d.upper + WITHIN_HOUR_UPPER * WITHIN_HOUR_UPPER),
          std::sqrt(up * up + d.lower * d.lower + WITHIN_HOUR_LOWER * WITHIN_HOUR_LOWER)};
}

bool high_latitude_path(const geo_point& tx, const geo_point& rx, conventions c, bool long_way) {
  const double d = arc_length(tx, rx, long_way);
  auto at = [&](double s) { return arc_point(tx, rx, s, long_way); };
  if (!(d > HIGH_LATITUDE_MIN_PATH)) return false;
  if (c == conventions::reference) {
    for (double s : {0.5, HIGH_LATITUDE_END / d, 1.0 - HIGH_LATITUDE_END / d})
      if (geomagnetic_latitude(at(s)) >= HIGH_GEOMAGNETIC) return true;
    return false;
  }
  const double span = d - 2.0 * HIGH_LATITUDE_END;
  const int steps = static_cast<int>(std::ceil(span / HIGH_LATITUDE_STEP));
  for (int k = 0; k <= steps; ++k) {
    const double s = (HIGH_LATITUDE_END + span * k / steps) / d;
    if (std::fabs(geomagnetic_latitude(at(s))) >= HIGH_GEOMAGNETIC) return true;
  }
  return false;
}

double circuit_reliability(double snr, double required, const deviations& s) {
  if (snr >= required) return std::fmin(130.0 - 80.0 / (1.0 + (snr - required) / s.lower), 100.0);
  return std::fmax(80.0 / (1.0 + (required - snr) / s.upper) - 30.0, 0.0);
}

}  // namespace hf
