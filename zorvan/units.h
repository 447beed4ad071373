// The numbers every part of Zorvan shares: the complex type, the Earth and
// the carrier. Lengths in metres, frequencies in MHz.
#pragma once

#include <complex>

#include "earth.h"

namespace zorvan {

using complex = std::complex<double>;

inline constexpr double EARTH_RADIUS = radioprop::EARTH_RADIUS_KM * 1000.0;  // m
inline constexpr double EARTH_DIAMETER = 2.0 * EARTH_RADIUS;  // m
inline constexpr double PI = 3.141592653589793;
inline constexpr double TWO_PI = 6.283185307179586;
inline constexpr double FOUR_PI = 12.566370614359172;
inline constexpr double ETA0 = 376.99111843077515;  // ohm, 120 pi, the impedance of free space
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
