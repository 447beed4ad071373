#include "volume_medium.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "constants.h"
#include "magnetoionic.h"
#include "option_error.h"

namespace pellac {
namespace {

// Keys weights of the four points around u (in steps from the first point)
// and their derivatives in u; `first` is the index of the stencil's first
// point. Near the ends the nearest full stencil is extrapolated.
struct stencil {
  std::int32_t first;
  double w[4], dw[4];
};

stencil make_stencil(double u, std::int32_t count, bool periodic) {
  // Far outside the axis the extrapolation is held at two steps beyond its
  // ends; a NaN position keeps a valid stencil and gives NaN weights.
  const double held = std::isnan(u) ? 0.0 : std::clamp(u, -2.0, static_cast<double>(count) + 1.0);
  std::int32_t i = static_cast<std::int32_t>(std::floor(held));
  if (!periodic) {
    if (i < 1) i = 1;
    if (i > count - 3) i = count - 3;
  }
  const double t = (std::isnan(u) ? u : held) - static_cast<double>(i);
  const double t2 = t * t, t3 = t2 * t;
  stencil s;
  s.first = i - 1;
  s.w[0] = -0.5 * t3 + t2 - 0.5 * t;
  s.w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
  s.w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
  s.w[3] = 0.5 * t3 - 0.5 * t2;
  s.dw[0] = -1.5 * t2 + 2.0 * t - 0.5;
  s.dw[1] = 4.5 * t2 - 5.0 * t;
  s.dw[2] = -4.5 * t2 + 4.0 * t + 0.5;
  s.dw[3] = 1.5 * t2 - t;
  return s;
}

std::int32_t wrapped(std::int32_t i, std::int32_t n) {
  const std::int32_t m = i % n;
  return m < 0 ? m + n : m;
}

}  // namespace

std::string volume_problem(const plasma::ionosphere_volume& v) {
  const plasma::volume_grid& g = v.grid;
  const std::pair<const char*, const plasma::volume_axis*> axes[3] = {{"lat", &g.lat}, {"lon", &g.lon}, {"height", &g.height}};
  for (const auto& [name, a] : axes)
    if (a->count < plasma::MIN_VOLUME_AXIS_POINTS || !(a->step > 0.0) || !std::isfinite(a->first) ||
        !std::isfinite(a->last()))
      return std::string("v.") + name + " must hold at least 4 finite values increasing in equal steps";
  if (g.lat.first < -90.0 || g.lat.last() > 90.0) return "v.lat must lie between -90 and 90 degrees";
  if (g.lon.last() - g.lon.first >= 360.0) return "v.lon must span less than 360 degrees";
  if (g.height.first < 0.0 || g.height.last() > plasma::VOLUME_TOP_KM) return "v.height must lie from 0 to 10000 km";
  const std::size_t n = g.points();
  if (v.fp.size() != n || v.b_north.size() != n || v.b_east.size() != n || v.b_down.size() != n)
    return "the volume's arrays must hold lat x lon x height values";
  for (double x : v.fp)
    if (!(x >= 0.0 && std::isfinite(x))) return "v.fp must hold finite plasma frequencies of at least 0 MHz";
  for (const std::vector<double>* b : {&v.b_north, &v.b_east, &v.b_down})
    for (double x : *b)
      if (!std::isfinite(x)) return "v.b_north, v.b_east and v.b_down must hold finite values (nT)";
  const plasma::collision_profile& c = v.collisions;
  for (double x : {c.nu1, c.h1, c.a1, c.nu2, c.h2, c.a2})
    if (!std::isfinite(x)) return "v.collisions must hold finite values";
  if (c.nu1 < 0.0 || c.a1 < 0.0 || c.nu2 < 0.0 || c.a2 < 0.0)
    return "v.collisions must be [nu1 h1 a1 nu2 h2 a2] with nu1, a1, nu2 and a2 not negative";
  return {};
}

volume_medium::volume_medium(const plasma::ionosphere_volume& v)
    : grid_(v.grid), lon_closed_(v.grid.lon_closed()), values_(v.fp.size()), collisions_(v.collisions) {
  const std::string problem = volume_problem(v);
  if (!problem.empty()) throw radioprop::option_error(problem);
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const double fp = v.fp[i];
    values_[i] = {fp * fp, -v.b_down[i] * GYRO_MHZ_PER_NT, -v.b_north[i] * GYRO_MHZ_PER_NT,
                  v.b_east[i] * GYRO_MHZ_PER_NT};
  }
}

void volume_medium::sample(double r, double theta, double phi, bool field, medium_sample& out) const {
  const double h = r - EARTH_RADIUS_KM;
  const double lat = 90.0 - theta * DEG_PER_RAD;
  double lon = phi * DEG_PER_RAD;
  const plasma::volume_axis& la = grid_.lat;
  const plasma::volume_axis& lo = grid_.lon;
  const plasma::volume_axis& ha = grid_.height;
  // Longitudes from the first of the grid on, once around.
  lon = lo.first + std::fmod(std::fmod(lon - lo.first, 360.0) + 360.0, 360.0);
  out.inside = lat >= la.first && lat <= la.last() && (lon_closed_ || lon <= lo.last());
  const bool below = h < ha.first;
  // Below the volume there is no plasma; the field keeps its value at the
  // lowest height.
  const double hq = below ? ha.first : h;
  const stencil sa = make_stencil((lat - la.first) / la.step, la.count, false);
  const stencil so = make_stencil((lon - lo.first) / lo.step, lo.count, lon_closed_);
  const stencil sh = make_stencil((hq - ha.first) / ha.step, ha.count, false);

  const int quantities = field ? 4 : 1;
  double v[4] = {0, 0, 0, 0}, d_lat[4] = {0, 0, 0, 0}, d_lon[4] = {0, 0, 0, 0}, d_h[4] = {0, 0, 0, 0};
  for (int c = 0; c < 4; ++c) {
    const std::int32_t k = sh.first + c;
    for (int b = 0; b < 4; ++b) {
      const std::int32_t j = lon_closed_ ? wrapped(so.first + b, lo.count) : so.first + b;
      const double wv = so.w[b] * sh.w[c], wo = so.dw[b] * sh.w[c], wh = so.w[b] * sh.dw[c];
      for (int a = 0; a < 4; ++a) {
        const std::array<double, 4>& p = values_[grid_.index(sa.first + a, j, k)];
        const double e = sa.w[a] * wv, e_lat = sa.dw[a] * wv, e_lon = sa.w[a] * wo, e_h = sa.w[a] * wh;
        for (int q = 0; q < quantities; ++q) {
          v[q] += e * p[q];
          d_lat[q] += e_lat * p[q];
          d_lon[q] += e_lon * p[q];
          d_h[q] += e_h * p[q];
        }
      }
    }
  }
  // Per step of the axes to per km and per radian of (r, theta, phi).
  const double to_theta = -DEG_PER_RAD / la.step, to_phi = DEG_PER_RAD / lo.step, to_r = 1.0 / ha.step;
  const auto gradient = [&](int q) {
    return std::array<double, 3>{below ? 0.0 : d_h[q] * to_r, d_lat[q] * to_theta, d_lon[q] * to_phi};
  };
  // A cubic overshoot below a sharp layer base is no plasma.
  if (below || v[0] <= 0.0) {
    out.fp2 = 0.0;
    out.dfp2 = {0.0, 0.0, 0.0};
  } else {
    out.fp2 = v[0];
    out.dfp2 = gradient(0);
  }
  if (field)
    for (int q = 1; q < 4; ++q) {
      out.fh[static_cast<std::size_t>(q - 1)] = v[q];
      out.dfh[static_cast<std::size_t>(q - 1)] = gradient(q);
    }
  out.nu = plasma::collision_frequency(collisions_, h).nu;
}

}  // namespace pellac
