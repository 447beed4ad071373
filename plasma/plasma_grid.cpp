#include "plasma_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace plasma {

namespace {

// Angles beyond a turn, reduced exactly (fmod is exact): a longitude of 1e39
// would otherwise reach single precision as infinity. Angles within a turn
// are used as they are.
double longitude_within_a_turn(double lon) { return std::fabs(lon) > 360.0 ? std::fmod(lon, 360.0) : lon; }

// A bearing in [0, 360]: -90 is due west, and the sign of the longitude step
// follows the reduced bearing.
double bearing_within_a_turn(double az) {
  if (az >= 0.0 && az <= 360.0) return az;
  const double r = std::fmod(az, 360.0);
  return r < 0.0 ? r + 360.0 : r;
}

}  // namespace

path_walker::path_walker(double lon0, double lat0, double az)
    : lon0_(longitude_within_a_turn(lon0)), lat0_(lat0), az_(bearing_within_a_turn(az)),
      sign_(az_ > 180.0 ? -1.0 : 1.0),
      near_pole_(std::fabs(std::sin(az_ * DEG_TO_RAD_D) * std::cos(lat0_ * DEG_TO_RAD_D)) < NEAR_POLE_VERTEX) {}

path_point path_walker::column(int j, double dr) {
  const double d = static_cast<double>(j - 1) * dr / GRID_EARTH_RADIUS_KM;
  const double lat0 = lat0_ * DEG_TO_RAD_D;
  const double az = az_ * DEG_TO_RAD_D;
  const double sinphi = std::clamp(std::sin(lat0) * std::cos(d) + std::cos(lat0) * std::sin(d) * std::cos(az),
                                   -0.999999, 0.999999);
  path_point p;
  p.phi = static_cast<float>(std::asin(sinphi) / DEG_TO_RAD_D);
  const double phi = static_cast<double>(p.phi) * DEG_TO_RAD_D;

  double side = sign_;
  if (near_pole_) {
    // A circle through a pole's neighbourhood: the quotient below divides two
    // small numbers, the latitude's single-precision rounding among them, and
    // a longitude difference that barely changes turns the sign on noise.
    // Here cos(phi) cos(dlon) and cos(phi) sin(dlon) from the origin and
    // bearing alone give the difference and its side.
    const double x = std::cos(d) * std::cos(lat0) - std::sin(lat0) * std::sin(d) * std::cos(az);
    const double y = std::sin(az) * std::sin(d);
    const double h = std::hypot(x, y);
    if (h > 0.0) cosdl_ = std::clamp(x / h, -0.9999999, 0.9999999);
    if (y != 0.0) side = y > 0.0 ? 1.0 : -1.0;
  } else {
    // Near a pole the longitude difference is ill-conditioned: keep the last one.
    const double c = std::cos(phi) * std::cos(lat0);
    if (std::fabs(c) > 1e-4)
      cosdl_ = std::clamp((std::cos(d) - std::sin(lat0) * std::sin(phi)) / c, -0.9999999, 0.9999999);
  }
  const double dlon = std::acos(cosdl_) / DEG_TO_RAD_D;

  // dlon turns back past the meridian opposite the origin; the sign flip
  // carries the longitude on around the globe.
  if (!near_pole_) {
    if ((prev1_ - prev2_) * (dlon - prev1_) < 0.0 && j >= 4) sign_ = -sign_;
    side = sign_;
  }
  prev2_ = prev1_;
  prev1_ = dlon;

  float lambda = static_cast<float>(lon0_ + side * dlon);
  if (lambda < 0.0f) lambda = lambda + 360.0f;
  if (lambda > 360.0f) lambda = lambda - 360.0f;
  p.lambda = lambda;
  return p;
}

int profile_heights(double h0, double dh, int nh) {
  const double q = (PROFILE_TOP_KM - h0) / dh;
  const double lo = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  const double hi = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  const double t = std::trunc(q);
  const std::int32_t qi = (t >= lo && t <= hi) ? static_cast<std::int32_t>(t)
                                               : std::numeric_limits<std::int32_t>::min();
  return std::min(std::max(qi, nh), MAX_PROFILE_POINTS);
}

void fill_plasma_grid(const grid_request& q, double* grid, profile_workspace& ws,
                      const radioprop::interrupt_poll& interrupt) {
  if (q.nh > MAX_PROFILE_POINTS) throw std::out_of_range("more than 2001 grid rows");
  if (q.month < 1 || q.month > MAP_MONTHS) throw std::out_of_range("month outside 1..12");
  if (igrf_year_missing(q.options))
    throw std::out_of_range("field year outside 1900..2030");
  const int rows = std::max(q.nh, 0);
  if (rows == 0 || q.nr < 1) return;
  // Only the first nh of the n model heights reach the grid.
  const int evaluated = std::min(profile_heights(q.h0, q.dh, q.nh), rows);

  const date when = {q.month, FIXED_DAY_OF_MONTH, q.hour, q.minute};
  const activity act = {static_cast<float>(q.r), static_cast<float>(q.k)};
  const float h0 = static_cast<float>(q.h0);
  // One row lies at h0 whatever the step; a step beyond single precision
  // would make its height 0 * inf.
  const float dh = evaluated > 1 ? static_cast<float>(q.dh) : 0.0f;
  path_walker path(q.lon0, q.lat0, q.az);
  float* profile = ws.profile.data();
  ws.consistent = {};  // each grid's fit starts afresh: a call's columns depend on that call alone
  for (int j = 1; j <= q.nr; ++j) {
    interrupt.check();
    const path_point p = path.column(j, q.dr);
    column_profile(p.phi, p.lambda, when, act, h0, dh, evaluated, profile, ws, q.options);
    double* col = grid + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows);
    for (int i = 0; i < evaluated; ++i) col[i] = static_cast<double>(profile[i]);
  }
}

}  // namespace plasma
