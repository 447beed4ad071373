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

std::complex<double> complex_index(wave_mode mode, double x, double y2, double l, double z) {
  const std::complex<double> u(1.0, -z);
  std::complex<double> n2;
  if (mode == wave_mode::none) {
    n2 = 1.0 - x / u;
  } else {
    const double sign = mode == wave_mode::ordinary ? 1.0 : -1.0;
    const double yt2 = y2 - l;
    const std::complex<double> ux = u - x;
    const std::complex<double> s = std::sqrt(yt2 * yt2 + 4.0 * (ux * ux) * l);
    n2 = 1.0 - 2.0 * x * ux / (2.0 * u * ux - yt2 + sign * s);
  }
  std::complex<double> n = std::sqrt(n2);
  if (n.real() < 0.0) n = -n;
  return n;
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
