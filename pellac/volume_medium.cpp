#include "volume_medium.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "constants.h"
#include "magnetoionic.h"
#include "option_error.h"
#include "out_of_memory.h"

namespace pellac {
namespace {

// B-spline weights of the coefficients around u (in steps from the axis'
// first point) and their derivatives in u; `first` is the storage index of
// the first of them. On an open axis the cubic's coefficient m belongs to
// the B-spline centred on point m - 1, the quintic's on point m - 2; beyond
// the ends the end cells' polynomials are extrapolated.
struct stencil {
  std::int64_t first;
  double w[6], dw[6];
};

// The cell of u and the position t within it, for an axis of count points.
struct cell {
  std::int64_t i;
  double t;
};
cell cell_of(double u, std::int32_t count, bool periodic) {
  // Far outside the axis the extrapolation is held at two steps beyond its
  // ends; a NaN position keeps a valid cell and gives NaN weights.
  const double held = std::isnan(u) ? 0.0 : std::clamp(u, -2.0, static_cast<double>(count) + 1.0);
  std::int64_t i = static_cast<std::int64_t>(std::floor(held));
  if (!periodic) i = std::clamp<std::int64_t>(i, 0, count - 2);
  return {i, (std::isnan(u) ? u : held) - static_cast<double>(i)};
}

// The cubic's weights at t in cell i of an open axis (periodic: shifted).
stencil cubic_weights(std::int64_t i, double t, bool periodic) {
  const double s = 1.0 - t;
  const double t2 = t * t, t3 = t2 * t;
  stencil st;
  st.first = periodic ? i - 1 : i;
  st.w[0] = s * s * s / 6.0;
  st.w[1] = (3.0 * t3 - 6.0 * t2 + 4.0) / 6.0;
  st.w[2] = (-3.0 * t3 + 3.0 * t2 + 3.0 * t + 1.0) / 6.0;
  st.w[3] = t3 / 6.0;
  st.dw[0] = -0.5 * (s * s);
  st.dw[1] = 1.5 * t2 - 2.0 * t;
  st.dw[2] = -1.5 * t2 + t + 0.5;
  st.dw[3] = 0.5 * t2;
  return st;
}

stencil cubic_stencil(double u, std::int32_t count, bool periodic) {
  const cell c = cell_of(u, count, periodic);
  return cubic_weights(c.i, c.t, periodic);
}

// The quintic's six weights on an open axis.
stencil quintic_stencil(double u, std::int32_t count) {
  const cell c = cell_of(u, count, false);
  const double t = c.t, s = 1.0 - t;
  const double t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
  const double s2 = s * s, s4 = s2 * s2;
  stencil st;
  st.first = c.i;
  st.w[0] = s4 * s / 120.0;
  st.w[1] = (26.0 - 50.0 * t + 20.0 * t2 + 20.0 * t3 - 20.0 * t4 + 5.0 * t5) / 120.0;
  st.w[2] = (66.0 - 60.0 * t2 + 30.0 * t4 - 10.0 * t5) / 120.0;
  st.w[3] = (26.0 + 50.0 * t + 20.0 * t2 - 20.0 * t3 - 20.0 * t4 + 10.0 * t5) / 120.0;
  st.w[4] = (1.0 + 5.0 * t + 10.0 * t2 + 10.0 * t3 + 5.0 * t4 - 5.0 * t5) / 120.0;
  st.w[5] = t5 / 120.0;
  st.dw[0] = -s4 / 24.0;
  st.dw[1] = (-50.0 + 40.0 * t + 60.0 * t2 - 80.0 * t3 + 25.0 * t4) / 120.0;
  st.dw[2] = (-120.0 * t + 120.0 * t3 - 50.0 * t4) / 120.0;
  st.dw[3] = (50.0 + 40.0 * t - 60.0 * t2 - 80.0 * t3 + 50.0 * t4) / 120.0;
  st.dw[4] = (5.0 + 20.0 * t + 30.0 * t2 + 20.0 * t3 - 25.0 * t4) / 120.0;
  st.dw[5] = t4 / 24.0;
  return st;
}

std::int64_t wrapped(std::int64_t i, std::int64_t n) {
  const std::int64_t m = i % n;
  return m < 0 ? m + n : m;
}

// Working storage of the coefficients' solution along one line.
struct scratch {
  std::vector<double> a, b, cubic;
};

// The n + 2 coefficients c of the not-a-knot cubic spline through the n
// values f of an open axis (unit steps). Its second derivatives M solve
// M[i-1] + 4 M[i] + M[i+1] = 6 d[i], d the second differences of f, at the
// inner points; a third derivative continuous at the second and the
// last-but-one points makes M[1] = d[1] and M[n-2] = d[n-2], and M[0] and
// M[n-1] their straight continuations. Then the coefficient of point i is
// f[i] - M[i] / 6, and the outer two give the end points' M. Cubics are
// reproduced exactly, up to the ends.
void open_coefficients(const std::vector<double>& f, scratch& w, std::vector<double>& c) {
  const std::size_t n = f.size();
  const auto d = [&](std::size_t i) { return f[i - 1] - 2.0 * f[i] + f[i + 1]; };
  std::vector<double>& m = w.a;
  std::vector<double>& g = w.b;  // the elimination's factors, the same for every line of n
  m.assign(n, 0.0);
  const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(n) - 3;
  if (g.size() != n) {
    g.assign(n, 0.0);
    for (std::ptrdiff_t i = 2; i <= last; ++i) {
      const std::size_t u = static_cast<std::size_t>(i);
      g[u] = i == 2 ? 1.0 / 4.0 : 1.0 / (4.0 - g[u - 1]);
    }
  }
  m[1] = d(1);
  m[n - 2] = d(n - 2);
  // Points 2 .. n-3: elimination down the [1 4 1] system, then back.
  for (std::ptrdiff_t i = 2; i <= last; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    double rhs = 6.0 * d(u);
    if (i == 2) rhs -= m[1];
    if (i == last) rhs -= m[n - 2];
    m[u] = i == 2 ? rhs * g[u] : (rhs - m[u - 1]) * g[u];
  }
  for (std::ptrdiff_t i = last - 1; i >= 2; --i) {
    const std::size_t u = static_cast<std::size_t>(i);
    m[u] -= g[u] * m[u + 1];
  }
  m[0] = 2.0 * m[1] - m[2];
  m[n - 1] = 2.0 * m[n - 2] - m[n - 3];
  c.assign(n + 2, 0.0);
  for (std::size_t i = 0; i < n; ++i) c[i + 1] = f[i] - m[i] / 6.0;
  c[0] = m[0] + 2.0 * c[1] - c[2];
  c[n + 1] = m[n - 1] + 2.0 * c[n] - c[n - 1];
}

// The n coefficients c of the periodic cubic spline through the n values f
// (unit steps): c[i-1] + 4 c[i] + c[i+1] = 6 f[i] around the circle, as a
// causal and an anticausal recursion with the pole z = sqrt(3) - 2, each
// started from its exact sum over one period.
void periodic_coefficients(const std::vector<double>& f, scratch& w, std::vector<double>& c) {
  const std::size_t n = f.size();
  std::vector<double>& y = w.a;
  const double z = std::sqrt(3.0) - 2.0;
  double zn = 1.0;
  for (std::size_t j = 0; j < n; ++j) zn *= z;
  y.assign(n, 0.0);
  c.assign(n, 0.0);
  double sum = 0.0, zj = 1.0;
  for (std::size_t j = 0; j < n; ++j) {
    sum += zj * (6.0 * f[(n - j) % n]);
    zj *= z;
  }
  y[0] = sum / (1.0 - zn);
  for (std::size_t i = 1; i < n; ++i) y[i] = 6.0 * f[i] + z * y[i - 1];
  sum = 0.0;
  zj = 1.0;
  for (std::size_t j = 0; j < n; ++j) {
    sum += zj * y[(n - 1 + j) % n];
    zj *= z;
  }
  c[n - 1] = sum / (1.0 - zn);
  for (std::size_t i = n - 1; i-- > 0;) c[i] = y[i] + z * c[i + 1];
  for (std::size_t i = 0; i < n; ++i) c[i] *= -z;
}

// Points added beyond each end of a line for its quintic: the effect of the
// far ends' conditions falls by |z1| = 0.43 a point.
constexpr std::size_t GHOSTS = 40;

// The n + 4 coefficients c of a quintic spline through the n values f of an
// open axis (unit steps). The line is continued GHOSTS points each way by
// the end cells of its not-a-knot cubic, whose interpolating quintic (two
// causal and anticausal recursions with the poles z1, z2 of the quintic
// B-spline, mirrored at the continued ends) then differs from the spline
// with those ends at infinity by less than rounding on the axis itself.
// Cubics are reproduced up to the ends, as by the cubic.
void quintic_coefficients(const std::vector<double>& f, scratch& w, std::vector<double>& c) {
  const std::size_t n = f.size();
  std::vector<double>& cubic = w.cubic;
  open_coefficients(f, w, cubic);
  // The cubic spline at u beyond the ends, from the end cells.
  const auto cubic_at = [&](double u) {
    const std::int64_t i = u < 0.0 ? 0 : static_cast<std::int64_t>(n) - 2;
    const stencil st = cubic_weights(i, u - static_cast<double>(i), false);
    double v = 0.0;
    for (std::size_t a = 0; a < 4; ++a) v += st.w[a] * cubic[static_cast<std::size_t>(st.first) + a];
    return v;
  };
  const std::size_t big = n + 2 * GHOSTS;
  std::vector<double>& x = w.a;
  x.assign(big, 0.0);
  for (std::size_t i = 0; i < big; ++i) {
    const double u = static_cast<double>(i) - static_cast<double>(GHOSTS);
    x[i] = (i >= GHOSTS && i < GHOSTS + n) ? f[i - GHOSTS] : cubic_at(u);
  }
  const double z[2] = {std::sqrt(135.0 / 2.0 - std::sqrt(17745.0 / 4.0)) + std::sqrt(105.0 / 4.0) - 13.0 / 2.0,
                       std::sqrt(135.0 / 2.0 + std::sqrt(17745.0 / 4.0)) - std::sqrt(105.0 / 4.0) - 13.0 / 2.0};
  double gain = 1.0;
  for (double p : z) gain = gain * (1.0 - p) * (1.0 - 1.0 / p);
  for (double& v : x) v *= gain;
  for (double p : z) {
    // The causal start: the mirrored line's sum, to below rounding.
    double sum = 0.0, pk = 1.0;
    for (std::size_t k = 0; k < big && std::fabs(pk) > 1e-18; ++k) {
      sum += pk * x[k];
      pk *= p;
    }
    x[0] = sum;
    for (std::size_t k = 1; k < big; ++k) x[k] += p * x[k - 1];
    x[big - 1] = (p / (p * p - 1.0)) * (p * x[big - 2] + x[big - 1]);
    for (std::size_t k = big - 1; k-- > 0;) x[k] = p * (x[k + 1] - x[k]);
  }
  c.assign(x.begin() + static_cast<std::ptrdiff_t>(GHOSTS - 2),
           x.begin() + static_cast<std::ptrdiff_t>(GHOSTS + n + 2));
}

// The contraction of the 4 x 4 x 6 coefficients around a point, Q
// quantities a point: values and derivatives in the three axes' steps,
// latitude first, then longitude, then height.
template <int Q>
struct contraction {
  double v[Q] = {}, d_lat[Q] = {}, d_lon[Q] = {}, d_h[Q] = {};
};

template <int Q>
contraction<Q> contract(const double* data, std::size_t n_lat, std::size_t n_lon, bool lon_closed,
                        const stencil& sa, const stencil& so, const stencil& sh) {
  double v[6][Q] = {}, d_lat[6][Q] = {}, d_lon[6][Q] = {};
  for (int c = 0; c < 6; ++c) {
    const std::size_t k = static_cast<std::size_t>(sh.first + c);
    for (int b = 0; b < 4; ++b) {
      const std::int64_t jb = so.first + b;
      const std::size_t j = static_cast<std::size_t>(lon_closed ? wrapped(jb, static_cast<std::int64_t>(n_lon)) : jb);
      const double* p = data + Q * (static_cast<std::size_t>(sa.first) + n_lat * (j + n_lon * k));
      double s[Q] = {}, s_lat[Q] = {};
      for (int a = 0; a < 4; ++a)
        for (int q = 0; q < Q; ++q) {
          s[q] += sa.w[a] * p[Q * a + q];
          s_lat[q] += sa.dw[a] * p[Q * a + q];
        }
      for (int q = 0; q < Q; ++q) {
        v[c][q] += so.w[b] * s[q];
        d_lat[c][q] += so.w[b] * s_lat[q];
        d_lon[c][q] += so.dw[b] * s[q];
      }
    }
  }
  contraction<Q> out;
  for (int c = 0; c < 6; ++c)
    for (int q = 0; q < Q; ++q) {
      out.v[q] += sh.w[c] * v[c][q];
      out.d_lat[q] += sh.w[c] * d_lat[c][q];
      out.d_lon[q] += sh.w[c] * d_lon[c][q];
      out.d_h[q] += sh.dw[c] * v[c][q];
    }
  return out;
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
    : grid_(v.grid), lon_closed_(v.grid.lon_closed()), n_lat_(0), n_lon_(0), n_h_(0), collisions_(v.collisions) {
  const std::string problem = volume_problem(v);
  if (!problem.empty()) throw radioprop::option_error(problem);
  const plasma::volume_grid& g = grid_;
  const std::size_t nla = static_cast<std::size_t>(g.lat.count), nlo = static_cast<std::size_t>(g.lon.count),
                    nh = static_cast<std::size_t>(g.height.count);
  n_lat_ = nla + 2;
  n_lon_ = lon_closed_ ? nlo : nlo + 2;
  n_h_ = nh + 4;
  const std::size_t points = n_lat_ * n_lon_ * n_h_;
  const double bytes = 4.0 * sizeof(double) * static_cast<double>(n_lat_) * static_cast<double>(n_lon_) *
                       static_cast<double>(n_h_);
  const auto too_large = [&] {
    throw radioprop::out_of_memory("out of memory: the volume's splines need " + std::to_string(n_lat_) + " x " +
                                   std::to_string(n_lon_) + " x " + std::to_string(n_h_) + " coefficients" +
                                   radioprop::about_gigabytes(bytes));
  };
  if (bytes > static_cast<double>(std::numeric_limits<std::ptrdiff_t>::max()) || bytes > radioprop::physical_memory())
    too_large();
  try {
    plasma_.assign(points, 0.0);
    field_.assign(3 * points, 0.0);
  } catch (const std::bad_alloc&) {
    too_large();
  }
  const std::size_t lon_off = lon_closed_ ? 0 : 1;
  // Quantity q of coefficient (i, j, k): fp^2, then the gyrofrequency's up,
  // south and east components.
  const auto at = [&](int q, std::size_t i, std::size_t j, std::size_t k) -> double& {
    const std::size_t p = i + n_lat_ * (j + n_lon_ * k);
    return q == 0 ? plasma_[p] : field_[3 * p + static_cast<std::size_t>(q - 1)];
  };
  const auto value = [&](int q, std::size_t p) {
    switch (q) {
      case 0:
        return v.fp[p] * v.fp[p];
      case 1:
        return -v.b_down[p] * GYRO_MHZ_PER_NT;
      case 2:
        return -v.b_north[p] * GYRO_MHZ_PER_NT;
      default:
        return v.b_east[p] * GYRO_MHZ_PER_NT;
    }
  };
  // One axis after the other: the coefficients along latitude of the grid
  // values, along longitude of those, along height of those. The lines of
  // the last two are taken a plane at a time, latitude fastest, as stored.
  std::vector<double> line, coef, in, out;
  scratch work;
  // Solves the n_lines lines of `in` (length n each, line after line) into
  // `out` (length m each) with solve.
  const auto solve_lines = [&](std::size_t n_lines, std::size_t n, std::size_t m, auto solve) {
    out.resize(n_lines * m);
    line.resize(n);
    for (std::size_t a = 0; a < n_lines; ++a) {
      std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(a * n), n, line.begin());
      solve(line, work, coef);
      std::copy_n(coef.begin(), m, out.begin() + static_cast<std::ptrdiff_t>(a * m));
    }
  };
  for (int q = 0; q < 4; ++q) {
    for (std::size_t k = 0; k < nh; ++k)
      for (std::size_t j = 0; j < nlo; ++j) {
        line.resize(nla);
        for (std::size_t i = 0; i < nla; ++i)
          line[i] = value(q, g.index(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j),
                                     static_cast<std::int32_t>(k)));
        open_coefficients(line, work, coef);
        for (std::size_t i = 0; i < n_lat_; ++i) at(q, i, j + lon_off, k + 2) = coef[i];
      }
    for (std::size_t k = 0; k < nh; ++k) {
      in.resize(n_lat_ * nlo);
      for (std::size_t j = 0; j < nlo; ++j)
        for (std::size_t i = 0; i < n_lat_; ++i) in[i * nlo + j] = at(q, i, j + lon_off, k + 2);
      if (lon_closed_)
        solve_lines(n_lat_, nlo, n_lon_, periodic_coefficients);
      else
        solve_lines(n_lat_, nlo, n_lon_, open_coefficients);
      for (std::size_t j = 0; j < n_lon_; ++j)
        for (std::size_t i = 0; i < n_lat_; ++i) at(q, i, j, k + 2) = out[i * n_lon_ + j];
    }
    for (std::size_t j = 0; j < n_lon_; ++j) {
      in.resize(n_lat_ * nh);
      for (std::size_t k = 0; k < nh; ++k)
        for (std::size_t i = 0; i < n_lat_; ++i) in[i * nh + k] = at(q, i, j, k + 2);
      solve_lines(n_lat_, nh, n_h_, quintic_coefficients);
      for (std::size_t k = 0; k < n_h_; ++k)
        for (std::size_t i = 0; i < n_lat_; ++i) at(q, i, j, k) = out[i * n_h_ + k];
    }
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
  const stencil sa = cubic_stencil((lat - la.first) / la.step, la.count, false);
  const stencil so = cubic_stencil((lon - lo.first) / lo.step, lo.count, lon_closed_);
  const stencil sh = quintic_stencil((hq - ha.first) / ha.step, ha.count);
  // Per step of the axes to per km and per radian of (r, theta, phi).
  const double to_theta = -DEG_PER_RAD / la.step, to_phi = DEG_PER_RAD / lo.step, to_r = 1.0 / ha.step;
  const contraction<1> p = contract<1>(plasma_.data(), n_lat_, n_lon_, lon_closed_, sa, so, sh);
  // A cubic overshoot below a sharp layer base is no plasma.
  if (below || p.v[0] <= 0.0) {
    out.fp2 = 0.0;
    out.dfp2 = {0.0, 0.0, 0.0};
  } else {
    out.fp2 = p.v[0];
    out.dfp2 = {p.d_h[0] * to_r, p.d_lat[0] * to_theta, p.d_lon[0] * to_phi};
  }
  if (field) {
    const contraction<3> b = contract<3>(field_.data(), n_lat_, n_lon_, lon_closed_, sa, so, sh);
    for (std::size_t q = 0; q < 3; ++q) {
      out.fh[q] = b.v[q];
      out.dfh[q] = {below ? 0.0 : b.d_h[q] * to_r, b.d_lat[q] * to_theta, b.d_lon[q] * to_phi};
    }
  }
  out.nu = plasma::collision_frequency(collisions_, h).nu;
}

}  // namespace pellac
