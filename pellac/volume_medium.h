// The medium of a volume of the ionosphere for rays in three dimensions: the
// square of the plasma frequency and the gyrofrequency vector as B-splines
// through the grid values, cubic in latitude and longitude and quintic in
// height (continuous second derivatives across, fourth in height, where
// rays cross the rows most often: the ray equations' rates are smooth
// enough there for the steps of a fifth-order method), with their
// gradients, and the collision frequency of the volume's height profile.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "volume.h"

namespace pellac {

// At a point (r km from the Earth's centre, colatitude theta and east
// longitude phi in radians), in the local frame (r, theta, phi): up, south,
// east. Derivatives are partial ones in (r, theta, phi), per km and per radian.
struct medium_sample {
  double fp2 = 0.0;                 // MHz^2
  std::array<double, 3> dfp2{};     // d fp2 / d(r, theta, phi)
  std::array<double, 3> fh{};       // gyrofrequency vector along the field, MHz
  std::array<std::array<double, 3>, 3> dfh{};  // dfh[i][j] = d fh_i / d x_j
  double nu = 0.0;                  // collision frequency, s^-1
  bool inside = true;               // within the volume's latitudes and longitudes
};

// Why a volume cannot be traced, or "": equally spaced axes of at least 4
// finite values within the Earth's latitudes and heights, arrays of one
// value per grid point, finite non-negative plasma frequencies and finite
// field and collision values. Its fields are named as plasma_volume's
// output ("v.fp").
std::string volume_problem(const plasma::ionosphere_volume& v);

class volume_medium {
 public:
  // Solves the splines' coefficients once, along each axis in turn; a volume
  // that cannot be traced is radioprop::option_error (volume_problem), one
  // whose coefficients the memory cannot hold radioprop::out_of_memory,
  // said before they are allocated.
  explicit volume_medium(const plasma::ionosphere_volume& v);

  // field: also the gyrofrequency (not needed without a field).
  void sample(double r, double theta, double phi, bool field, medium_sample& out) const;

  const plasma::volume_grid& grid() const { return grid_; }
  double top_km() const { return grid_.height.last(); }

 private:
  plasma::volume_grid grid_;
  bool lon_closed_;
  // Coefficients on the grid widened beyond each open end by one point
  // across and two in height (latitude fastest, then longitude, then height): fp^2, and the
  // gyrofrequency's (up, south, east) components, three a point.
  std::size_t n_lat_, n_lon_, n_h_;
  std::vector<double> plasma_, field_;
  plasma::collision_profile collisions_;
};

}  // namespace pellac
