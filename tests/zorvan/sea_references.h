// Closed-form fields over a smooth sea in a standard atmosphere (0.118
// M-units per metre: an Earth of effective radius 1e6 / 0.118 m), against
// which the marched field is checked.
#pragma once

#include <cmath>
#include <complex>

namespace zorvan::testing {

inline constexpr double EFFECTIVE_RADIUS = 1e6 / 0.118;  // m

// Relative complex permittivity of ground of conductivity sigma (S/m) at f MHz.
inline std::complex<double> ground_permittivity(double permittivity, double sigma, double f) {
  return {permittivity, -18000 * sigma / f};
}

// Direct ray plus the sea-reflected ray over the curved Earth, with the
// Fresnel coefficient of the sea and the divergence of the curved surface;
// vertical selects the vertical coefficient.
struct two_ray_pattern {
  double ht, lambda, radius;
  std::complex<double> eps;
  bool vertical = false;

  struct rays {
    std::complex<double> direct, reflected;  // field times the distance unit, m^-1
  };
  rays at(double x, double z) const {
    // Reflection point: ground ranges x1 + x2 = x with equal grazing angles.
    double lo = 0, hi = x;
    auto grazing = [&](double x1, double h) {
      const double c = x1 / radius;
      return std::atan((std::cos(c) - radius / (radius + h)) / std::sin(c));
    };
    for (int it = 0; it < 200; ++it) {
      const double x1 = 0.5 * (lo + hi);
      (grazing(x1, ht) > grazing(x - x1, z) ? lo : hi) = x1;
    }
    const double x1 = 0.5 * (lo + hi);
    const double x2 = x - x1;
    const double psi = grazing(x1, ht);
    auto slant = [&](double xi, double h) {
      const double c = xi / radius;
      return std::sqrt(radius * radius + (radius + h) * (radius + h) -
                       2 * radius * (radius + h) * std::cos(c));
    };
    const double r1 = slant(x1, ht), r2 = slant(x2, z);
    const double c = x / radius;
    const double d = std::sqrt((radius + ht) * (radius + ht) + (radius + z) * (radius + z) -
                               2 * (radius + ht) * (radius + z) * std::cos(c));
    const double s = std::sin(psi);
    const std::complex<double> w = std::sqrt(eps - std::cos(psi) * std::cos(psi));
    const std::complex<double> gamma = vertical ? (eps * s - w) / (eps * s + w) : (s - w) / (s + w);
    const double divergence = 1.0 / std::sqrt(1 + 2 * x1 * x2 / (radius * x * std::tan(psi)));
    const double k = 2 * M_PI / lambda;
    return {std::exp(std::complex<double>(0, -k * d)) / d,
            gamma * divergence * std::exp(std::complex<double>(0, -k * (r1 + r2))) / (r1 + r2)};
  }
  // Loss (dB) against the free-space field at lambda / (4 pi).
  double loss(double x, double z) const {
    const rays r = at(x, z);
    const double d0 = lambda / (4 * M_PI);
    return -20 * std::log10(std::abs(r.direct + r.reflected) * d0);
  }
  // The reflected ray adds to the direct one (the half of the pattern
  // around its maxima, away from the nulls).
  bool constructive(double x, double z) const {
    const rays r = at(x, z);
    return (r.reflected / r.direct).real() >= 0;
  }
};

// Smooth-Earth diffraction beyond the horizon, the residue-series
// approximation of ITU-R P.526 (first term): the field relative to free
// space is F(X) + G(Y1) + G(Y2) dB, with the distance and height gains
// normalised by the ground's K and beta.
struct smooth_earth_diffraction {
  double f_mhz, sigma, permittivity, radius;
  bool vertical = false;

  double K() const {
    const double ae_km = radius / 1000;
    const double s = 18000 * sigma / f_mhz;
    const double kh = 0.36 * std::pow(ae_km * f_mhz, -1.0 / 3) *
                      std::pow((permittivity - 1) * (permittivity - 1) + s * s, -0.25);
    return vertical ? kh * std::sqrt(permittivity * permittivity + s * s) : kh;
  }
  double beta() const {
    const double k2 = K() * K(), k4 = k2 * k2;
    return (1 + 1.6 * k2 + 0.67 * k4) / (1 + 4.5 * k2 + 1.53 * k4);
  }
  double distance_term(double d_m) const {
    const double X = 2.188 * beta() * std::cbrt(f_mhz) * std::pow(radius / 1000, -2.0 / 3) * (d_m / 1000);
    if (X >= 1.6) return 11 + 10 * std::log10(X) - 17.6 * X;
    return -20 * std::log10(X) - 5.6488 * std::pow(X, 1.425);
  }
  double height_gain(double h) const {
    const double k = K();
    const double Y = 9.575e-3 * beta() * std::pow(f_mhz, 2.0 / 3) * std::pow(radius / 1000, -1.0 / 3) * h;
    const double B = beta() * Y;
    if (B > 2) return 17.6 * std::sqrt(B - 1.1) - 5 * std::log10(B - 1.1) - 8;
    if (B > 10 * k) return 20 * std::log10(B + 0.1 * B * B * B);
    if (B > k / 10) {
      const double l = std::log10(B / k);
      return 2 + 20 * std::log10(k) + 9 * l * (l + 1);
    }
    return 2 + 20 * std::log10(k);
  }
  // Loss (dB) against the free-space field at lambda / (4 pi).
  double loss(double d, double h1, double h2) const {
    const double lambda = 300 / f_mhz;
    const double free_space = 20 * std::log10(4 * M_PI * d / lambda);
    return free_space - (distance_term(d) + height_gain(h1) + height_gain(h2));
  }
};

}  // namespace zorvan::testing
