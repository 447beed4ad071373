// The Appleton-Hartree refractive index of a cold magnetised electron plasma
// and its partial derivatives, for the Hamiltonian of the ray equations; the
// complex index with collisions for absorption; the characteristic
// polarisation of each wave.
#pragma once

#include <complex>

namespace pellac {

// Which magnetoionic wave: ordinary, extraordinary, or no field at all.
enum class wave_mode { ordinary, extraordinary, none };

// Electron gyrofrequency per unit field: e / (2 pi m_e), MHz per nT.
inline constexpr double GYRO_MHZ_PER_NT = 2.799249e-5;
// Speed of light, km/s, and the factor of omega / c in km^-1 for f in MHz.
inline constexpr double LIGHT_KM_S = 299792.458;
inline constexpr double WAVENUMBER_PER_MHZ = 2.0 * 3.141592653589793 * 1e6 / LIGHT_KM_S;
inline constexpr double DB_PER_NEPER = 8.685889638065035;

// n^2 as a function of X = fp^2 / f^2, Y2 = (fH / f)^2 and L = Y_L^2 = Y2 cos^2 psi,
// psi the angle between the wave normal and the field:
//   n^2 = 1 - 2 X (1 - X) / (2 (1 - X) - Y_T^2 +- sqrt(Y_T^4 + 4 (1 - X)^2 Y_L^2)),
// Y_T^2 = Y2 - L, upper sign the ordinary wave (n^2 = 0 at X = 1), lower the
// extraordinary (n^2 = 0 at X = 1 - Y). This form keeps each wave on its own
// branch through X = 1. With no field, n^2 = 1 - X.
struct index_terms {
  double n2;
  double dx;   // d n^2 / d X
  double dy2;  // d n^2 / d Y2
  double dl;   // d n^2 / d L
};
index_terms refractive_index(wave_mode mode, double x, double y2, double l);

// The complex n (Re n > 0) with collisions, U = 1 - i Z, Z = nu / omega:
//   n^2 = 1 - 2 X (U - X) / (2 U (U - X) - Y_T^2 +- sqrt(Y_T^4 + 4 (U - X)^2 Y_L^2)).
// The absorption index chi = -Im n is positive.
std::complex<double> complex_index(wave_mode mode, double x, double y2, double l, double z);

// The characteristic polarisation of a wave at X, as the ellipse of its
// electric field in the wave front: the ratio of its axes (minor / major,
// 0 linear, 1 circular) and whether its major axis lies along the field's
// component across the wave normal (the ordinary wave away from the
// longitudinal limit) or across both.
struct polarisation_ellipse {
  double axial_ratio;
  bool major_along_field;
};
polarisation_ellipse characteristic_polarisation(wave_mode mode, double x, double y2, double l);

}  // namespace pellac
