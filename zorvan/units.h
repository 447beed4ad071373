// The numbers every part of Zorvan shares: the complex type, the Earth and
// the carrier. Lengths in metres, frequencies in MHz.
#pragma once

#include <complex>

namespace zorvan {

using complex = std::complex<double>;

inline constexpr double EARTH_RADIUS = 6378135.0;   // m
inline constexpr double TWO_PI = 6.283185307179586;
// The speed of light as the model rounds it, 3e8 m/s, in m MHz: the
// wavelength in metres is LIGHT_SPEED / f with f in MHz.
inline constexpr double LIGHT_SPEED = 300.0;

// The carrier of a call: its frequency, wavelength and wavenumber.
struct carrier {
  double frequency_mhz;  // MHz
  double lambda;         // m
  double k;              // rad/m
};
inline carrier carrier_at(double frequency_mhz) {
  const double lambda = LIGHT_SPEED / frequency_mhz;
  return {frequency_mhz, lambda, TWO_PI / lambda};
}

}  // namespace zorvan
