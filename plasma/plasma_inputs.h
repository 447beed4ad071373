// The eleven inputs of plasma, read through a host's reader (the MEX gateway,
// the Python arguments), so that every host makes the same checks in the same
// order with the same messages. A Reader has finite(k, name, unit),
// integer(k) and a static fail(message) that throws.
#pragma once

#include <string>

#include "plasma_grid.h"

namespace plasma {

inline constexpr double ACTIVITY_INDEX = 3.0;  // fixed: the caller cannot set it
inline constexpr double BASE_HEIGHT_KM = 0.0;  // row 1 lies on the ground

template <class Reader>
grid_request read_grid_request(const Reader& in) {
  grid_request q;
  // Positions and steps that are not numbers would give a grid of NaN.
  q.lon0 = in.finite(1, "lon0", "degrees");
  q.lat0 = in.finite(2, "lat0", "degrees");
  if (q.lat0 < -90.0 || q.lat0 > 90.0) Reader::fail("input 2 (lat0) must lie between -90 and 90 degrees");
  q.az = in.finite(3, "az", "degrees");
  q.r = in.finite(4, "R", nullptr);
  q.month = in.integer(5);
  q.hour = in.integer(6);
  q.minute = in.integer(7);
  q.dh = in.finite(8, "dh", "km");
  q.dr = in.finite(9, "dr", "km");
  q.nr = in.integer(10);
  q.nh = in.integer(11);
  q.k = ACTIVITY_INDEX;
  q.h0 = BASE_HEIGHT_KM;
  // The month selects a month of the map tables; the profile holds 2001 heights.
  if (q.month < 1 || q.month > MAP_MONTHS) Reader::fail("input 5 (month) must be between 1 and 12");
  if (q.nh > MAX_PROFILE_POINTS)
    Reader::fail("input 11 (nh) must not exceed " + std::to_string(MAX_PROFILE_POINTS));
  return q;
}

}  // namespace plasma
