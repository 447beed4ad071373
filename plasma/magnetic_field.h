// The geomagnetic main field of the International Geomagnetic Reference
// Field (14th generation, degree 13, epochs 1900-2030): Gauss coefficients
// interpolated linearly between five-year epochs, the field from the
// spherical-harmonic expansion of its potential. Double precision; the dip
// it gives the model is rounded to single.
#pragma once

#include <array>

namespace plasma {

inline constexpr double IGRF_FIRST_YEAR = 1900.0;
inline constexpr double IGRF_LAST_YEAR = 2030.0;
// The years the coefficients span, as messages give them.
inline constexpr const char* IGRF_YEARS = "a decimal year from 1900 to 2030";
inline bool igrf_covers(double year) { return year >= IGRF_FIRST_YEAR && year <= IGRF_LAST_YEAR; }
inline constexpr double IGRF_REFERENCE_RADIUS_KM = 6371.2;
inline constexpr int IGRF_DEGREE = 13;
inline constexpr int IGRF_TERMS = IGRF_DEGREE * (IGRF_DEGREE + 2);  // 195 g and h
// The maps' modified dip is that of the field at the F2 layer's height.
inline constexpr double FIELD_HEIGHT_KM = 300.0;

// Generated from IGRF14.shc at build time (see generate_coefficients.cpp).
extern const int igrf_degree;
extern const int igrf_epoch_count;
extern const double igrf_epochs[];
extern const double igrf_coefficients[];

// Gauss coefficients (nT) of one decimal year: g(n, 0) at n*n - 1, g(n, m)
// at n*n + 2m - 2, h(n, m) at n*n + 2m - 1.
struct field_coefficients {
  double year = -1.0;  // none yet
  std::array<double, IGRF_TERMS> gh{};
};

// The coefficients of `year` (IGRF_FIRST_YEAR..IGRF_LAST_YEAR, else
// std::out_of_range).
field_coefficients igrf_coefficients_at(double year);

// Field components (nT) in the geocentric frame: north (X), east (Y), down
// (Z), at radius r (km), geocentric colatitude and east longitude (radians).
struct field_vector {
  double x, y, z;
};
field_vector main_field(const field_coefficients& c, double r_km, double colatitude, double longitude);

// Dip (degrees, positive where the field points down) at FIELD_HEIGHT_KM
// above the model's spherical Earth, at latitude phi and east longitude
// lambda (degrees).
float igrf_dip(const field_coefficients& c, float lambda, float phi);

}  // namespace plasma
