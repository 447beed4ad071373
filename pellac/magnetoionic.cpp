#include "magnetoionic.h"

#include <cmath>
#include <limits>

namespace pellac {

index_terms refractive_index(wave_mode mode, double x, double y2, double l) {
  // Without a field both waves have the plasma's index.
  if (mode == wave_mode::none || !(y2 > 0.0)) return {1.0 - x, -1.0, 0.0, 0.0};
  const double u = 1.0 - x;
  const double yt2 = y2 - l;
  const double s = std::sqrt(yt2 * yt2 + 4.0 * (u * u) * l);
  if (mode == wave_mode::ordinary) {
    // n^2 and 1 - n^2 both near 1 - X at the reflection would cancel: with
    // s - Y_T^2 = 4 (1 - X)^2 L / w, w = s + Y_T^2, and c = 2 L / w,
    //   n^2 = (1 - X) (1 + c) / (1 + (1 - X) c),
    // exact to rounding as n^2 goes to 0 at X = 1.
    const double w = s + yt2;
    const double c = 2.0 * l / w;
    const double den = 1.0 + u * c;
    const double n2_u = (1.0 + c) / (den * den);
    const double n2_c = u * (1.0 - u) / (den * den);
    const double w2 = w * w;
    const double c_u = -2.0 * l / w2 * (4.0 * u * l / s);
    const double c_y2 = -2.0 * l / w2 * ((yt2 + s) / s);
    const double c_l = 2.0 / w - 2.0 * l / w2 * ((2.0 * (u * u) - yt2 - s) / s);
    return {u * (1.0 + c) / den, -(n2_u + n2_c * c_u), n2_c * c_y2, n2_c * c_l};
  }
  const double sign = -1.0;
  const double d = 2.0 * u - yt2 + sign * s;
  // Partial derivatives of s: s is 0 only for a longitudinal wave at X = 1,
  // where the two waves meet.
  const double s_x = -4.0 * u * l / s;
  const double s_y2 = yt2 / s;
  const double s_l = (2.0 * (u * u) - yt2) / s;
  const double num = 2.0 * x * u;
  const double q = num / (d * d);
  index_terms t;
  t.n2 = 1.0 - num / d;
  t.dx = -2.0 * (1.0 - 2.0 * x) / d + q * (-2.0 + sign * s_x);
  t.dy2 = q * (-1.0 + sign * s_y2);
  t.dl = q * (1.0 + sign * s_l);
  return t;
}

namespace {

// Complex arithmetic written out: the values here are of order one, so the
// library's guards against overflow and infinities (and their cost) are not
// needed. The square root is the principal one, its real part not negative.
struct cplx {
  double re, im;
};
cplx mul(cplx a, cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
cplx quotient(cplx a, cplx b) {
  const double d = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
cplx root(cplx a) {
  const double m = std::sqrt(a.re * a.re + a.im * a.im);
  if (!(m > 0.0)) return {0.0 * a.re, 0.0 * a.im};  // 0, or NaN
  if (a.re >= 0.0) {
    const double re = std::sqrt(0.5 * (m + a.re));
    return {re, a.im / (2.0 * re)};
  }
  const double im = std::copysign(std::sqrt(0.5 * (m - a.re)), a.im);
  return {a.im / (2.0 * im), im};
}

}  // namespace

std::complex<double> complex_index(wave_mode mode, double x, double y2, double l, double z) {
  const cplx u{1.0, -z};
  cplx n2;
  if (mode == wave_mode::none) {
    const cplx q = quotient({x, 0.0}, u);
    n2 = {1.0 - q.re, -q.im};
  } else {
    const double sign = mode == wave_mode::ordinary ? 1.0 : -1.0;
    const double yt2 = y2 - l;
    const cplx ux{u.re - x, u.im};
    const cplx ux2 = mul(ux, ux);
    const cplx s = root({yt2 * yt2 + 4.0 * ux2.re * l, 4.0 * ux2.im * l});
    const cplx uux = mul(u, ux);
    const cplx q = quotient({2.0 * x * ux.re, 2.0 * x * ux.im},
                            {2.0 * uux.re - yt2 + sign * s.re, 2.0 * uux.im + sign * s.im});
    n2 = {1.0 - q.re, -q.im};
  }
  const cplx n = root(n2);
  return {n.re, n.im};
}

polarisation_ellipse characteristic_polarisation(wave_mode mode, double x, double y2, double l) {
  if (mode == wave_mode::none) return {std::numeric_limits<double>::quiet_NaN(), false};
  // |E_y / E_x| = sqrt(F^2 + 1) -+ F, F = Y_T^2 / (2 (1 - X) |Y_L|), x along the
  // field's transverse part: the ordinary wave's smaller, the extraordinary's
  // its inverse.
  const double yl = std::sqrt(l);
  const double yt2 = y2 - l;
  const double ratio =
      yl > 0.0 ? (2.0 * (1.0 - x) * yl) / (yt2 + std::sqrt(yt2 * yt2 + 4.0 * ((1.0 - x) * (1.0 - x)) * l)) : 0.0;
  return {ratio, mode == wave_mode::ordinary};
}

}  // namespace pellac
