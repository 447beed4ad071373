// A quasi-parabolic layer over a spherical Earth and its exact ray, in
// closed form (Croft and Hoogasian 1968): with n^2 = A + B/r + C/r^2 the ray
// integrals of ground range and group path are elementary.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "constants.h"
#include "interpolate_plasma.h"

namespace pellac::testing {

struct qp_layer {
  double fc;  // critical frequency, MHz
  double hm;  // peak height, km
  double ym;  // semi-thickness, km

  double rm() const { return EARTH_RADIUS_KM + hm; }
  double rb() const { return rm() - ym; }
  // Plasma frequency squared (MHz^2) at height h: fc^2 (1 - ((r - rm)/ym)^2 (rb/r)^2)
  // between the base and the top of the layer, 0 elsewhere.
  double fp2(double h) const {
    const double r = EARTH_RADIUS_KM + h;
    if (r <= rb()) return 0.0;
    const double z = (r - rm()) / ym * (rb() / r);
    const double v = fc * fc * (1.0 - z * z);
    return v > 0.0 ? v : 0.0;
  }
};

// nh x nr grid of the layer in every column, rows dh apart from the ground.
inline density_grid qp_grid(const qp_layer& layer, double dh, double dr, std::int32_t nr,
                            std::int32_t nh) {
  std::vector<double> g(static_cast<std::size_t>(nh) * static_cast<std::size_t>(nr));
  for (std::int32_t i = 0; i < nh; ++i) {
    const double fp = std::sqrt(layer.fp2(i * dh));
    for (std::int32_t j = 0; j < nr; ++j) g[static_cast<std::size_t>(j) * nh + i] = fp;
  }
  return density_grid(std::move(g), grid_geometry{0.0, dh, dr, nr, nh});
}

struct qp_hop {
  bool reflected = false;  // false: the ray penetrates the layer
  double ground_range = 0.0;  // km
  double group_path = 0.0;    // km
};

// First hop of a ray launched from the ground at elevation e0 (degrees) with
// frequency f (MHz).
inline qp_hop qp_first_hop(const qp_layer& layer, double e0, double f) {
  const double a = EARTH_RADIUS_KM;
  const double rb = layer.rb(), rm = layer.rm(), ym = layer.ym;
  const double F = layer.fc * layer.fc / (f * f);
  const double A = 1.0 - F + F * (rb / ym) * (rb / ym);
  const double B = -2.0 * rm * F * (rb / ym) * (rb / ym);
  const double beta = e0 / DEG_PER_RAD;
  const double K = a * std::cos(beta);           // Bouguer: r n cos(elevation)
  const double C = F * (rb * rm / ym) * (rb * rm / ym) - K * K;
  const double disc = B * B - 4.0 * A * C;
  qp_hop hop;
  if (disc < 0.0) return hop;
  const double rt = (-B - std::sqrt(disc)) / (2.0 * A);  // reflection radius
  if (rt > rm) return hop;
  hop.reflected = true;
  const double gamma = std::acos(K / rb);  // elevation at the layer base
  auto R = [&](double r) { const double v = A * r * r + B * r + C; return v > 0.0 ? v : 0.0; };
  // Antiderivatives of K / (r sqrt(R)) / K and r / sqrt(R).
  auto T = [&](double r) {
    return -std::log((2.0 * C + B * r + 2.0 * std::sqrt(C) * std::sqrt(R(r))) / r) / std::sqrt(C);
  };
  auto G = [&](double r) {
    return std::sqrt(R(r)) / A -
           B / (2.0 * A * std::sqrt(A)) *
               std::log(std::fabs(2.0 * std::sqrt(A) * std::sqrt(R(r)) + 2.0 * A * r + B));
  };
  hop.ground_range = a * (2.0 * (gamma - beta) + 2.0 * K * (T(rt) - T(rb)));
  hop.group_path = 2.0 * (rb * std::sin(gamma) - a * std::sin(beta)) + 2.0 * (G(rt) - G(rb));
  return hop;
}

}  // namespace pellac::testing
