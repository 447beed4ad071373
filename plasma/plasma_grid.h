// The plasma-frequency grid along one great-circle path: one column per
// ground-range step, one row per height step. Path geometry in double
// precision, the model from the point's latitude and longitude on in single.
#pragma once

#include <cstdint>

#include "column_profile.h"
#include "earth.h"
#include "interrupt_poll.h"
#include "model_options.h"

namespace plasma {

// The Earth radius as a float, held in double for the path geometry.
inline constexpr double GRID_EARTH_RADIUS_KM = static_cast<float>(radioprop::EARTH_RADIUS_KM);
inline constexpr double DEG_TO_RAD_D = 0.017453292519943295;
inline constexpr double PROFILE_TOP_KM = 1500.0;
inline constexpr int FIXED_DAY_OF_MONTH = 15;
inline constexpr double ACTIVITY_INDEX = 3.0;  // fixed: no caller sets it
inline constexpr double BASE_HEIGHT_KM = 0.0;  // row 1 lies on the ground
// sin(1 degree): a great circle whose highest latitude lies closer than this
// to a pole is walked with the well-conditioned longitude formula.
inline constexpr double NEAR_POLE_VERTEX = 0.01745240643728351;

struct path_point {
  float phi;     // latitude, degrees
  float lambda;  // east longitude, degrees in [0, 360]
};

// Walks the great circle from (lon0, lat0) at azimuth az (degrees clockwise
// from north). Holds the bearing sign and the last longitude differences,
// which carry the longitude on around the globe past the antipodal meridian.
// From a pole itself the bearing is taken from the meridian lon0: the path
// leaves along lon0 + 180 - az from the north pole, lon0 + az from the south.
class path_walker {
 public:
  path_walker(double lon0, double lat0, double az);
  // Point of column j (1-based); columns must be taken in order 1, 2, ...
  path_point column(int j, double dr);

 private:
  double lon0_, lat0_, az_;
  double sign_;
  bool near_pole_;  // the circle passes within a degree of a pole
  double prev1_ = 0, prev2_ = 0, cosdl_ = 0;
};

// Heights the model evaluates per column: enough to reach 1500 km, at least
// nh, at most 2001; a non-finite or out-of-range quotient counts as the
// smallest 32-bit integer, giving min(nh, 2001).
int profile_heights(double h0, double dh, int nh);

struct grid_request {
  double lon0, lat0, az;  // degrees
  double r, k;            // sunspot number, activity index
  int month, hour, minute;
  double dr;  // km
  int nr;     // columns
  int nh;     // rows, 0..2001
  double dh;  // km
  double h0;  // km, height of row 1
  model_options options;
};

// Fills grid (nh x nr doubles, column-major, MHz). Rows beyond nh are not
// evaluated: each height is independent of the others. Throws
// std::out_of_range for nh above MAX_PROFILE_POINTS or a month outside 1..12.
// The poll is asked before each column (radioprop::interrupted when it says stop).
void fill_plasma_grid(const grid_request& q, double* grid, profile_workspace& ws,
                      const radioprop::interrupt_poll& interrupt = {});

}  // namespace plasma
