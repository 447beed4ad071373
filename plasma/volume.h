// A volume of the ionosphere: the plasma frequency of the layer model on a
// grid of latitude x longitude x height, with the geomagnetic main field at
// the same points and an electron collision-frequency height profile, for
// rays traced in three dimensions. Each column is the profile `plasma` gives
// at that point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interrupt_poll.h"
#include "layer_parameters.h"
#include "model_options.h"

namespace plasma {

// Equally spaced axes; value i (0-based) of an axis lies at first + i step.
struct volume_axis {
  double first = 0.0;
  double step = 0.0;
  std::int32_t count = 0;
  double at(std::int32_t i) const { return first + static_cast<double>(i) * step; }
  double last() const { return at(count - 1); }
};

// Electron collision frequency (s^-1) against height h (km) as the sum of two
// exponentials, nu1 exp(-a1 (h - h1)) + nu2 exp(-a2 (h - h2)): the first for
// electron-neutral collisions of the D and E regions, the second for the
// electron-ion collisions that take over in the F region. The defaults, a
// commonly used model profile of electron collision frequency with height:
// 3.65e4 s^-1 at 100 km falling 0.148 per km, and 30 s^-1 at 140 km falling
// 0.0183 per km; about 3e6 s^-1 at 70 km in the D region, where most HF
// absorption happens.
struct collision_profile {
  double nu1 = 3.65e4, h1 = 100.0, a1 = 0.148;
  double nu2 = 30.0, h2 = 140.0, a2 = 0.0183;
};

struct collision_sample {
  double nu;    // s^-1
  double dnu;   // d nu / dh, s^-1 per km
};
collision_sample collision_frequency(const collision_profile& p, double h_km);

// Storage index of point (latitude i, longitude j, height k), 0-based:
// latitude fastest, then longitude, then height.
struct volume_grid {
  volume_axis lat;     // degrees
  volume_axis lon;     // degrees east
  volume_axis height;  // km above the model's spherical Earth
  std::size_t points() const {
    return static_cast<std::size_t>(lat.count) * static_cast<std::size_t>(lon.count) *
           static_cast<std::size_t>(height.count);
  }
  std::size_t index(std::int32_t i, std::int32_t j, std::int32_t k) const {
    return static_cast<std::size_t>(i) +
           static_cast<std::size_t>(lat.count) *
               (static_cast<std::size_t>(j) + static_cast<std::size_t>(lon.count) * static_cast<std::size_t>(k));
  }
  // The longitudes close once around the globe: the point after the last is the first.
  bool lon_closed() const;
};

struct ionosphere_volume {
  volume_grid grid;
  std::vector<double> fp;  // plasma frequency, MHz
  // Main field, nT, in the local geocentric frame: north, east, down.
  std::vector<double> b_north, b_east, b_down;
  collision_profile collisions;
};

struct volume_request {
  std::vector<double> lat, lon, heights;  // degrees, degrees east, km: equally spaced, increasing
  int month = 1, hour = 0, minute = 0;
  double ssn = 0.0;
  model_options options;
  collision_profile collisions;
};

// Limits of the axes (the columns are plasma's: at most its 2001 heights).
inline constexpr std::int32_t MIN_VOLUME_AXIS_POINTS = 4;  // the cubic stencil of the interpolation
inline constexpr double VOLUME_TOP_KM = 10000.0;

// The strength (nT at the Earth's surface on the dipole's equator) of the
// dipole field option: the degree-1 terms of the main field of 2020.
inline constexpr double DIPOLE_EQUATOR_NT = 29806.0;

// Main field (nT, north, east, down) of the eccentric dipole whose dip the
// layer model uses, at latitude and east longitude (degrees), height h (km).
struct field_ned {
  double north, east, down;
};
field_ned dipole_field(double lat_deg, double lon_deg, double h_km);

// Builds the volume. The axes must have been checked (read_volume_request);
// storage the grid cannot have is radioprop::out_of_memory, said before
// anything is allocated or computed. The poll is asked before each row of
// latitude (radioprop::interrupted).
ionosphere_volume build_volume(const volume_request& q, const radioprop::interrupt_poll& poll = {});

// An axis from its values, or why not: at least `least` values, finite,
// increasing in equal steps (to 1e-9 of the step).
struct axis_check {
  volume_axis axis;
  const char* problem = nullptr;  // null: fine
};
axis_check equal_steps(const std::vector<double>& values, std::int32_t least);

// Bytes the volume's four arrays need.
double volume_bytes(const volume_grid& g);

}  // namespace plasma
