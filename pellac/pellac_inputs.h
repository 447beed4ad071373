// The eight inputs of Pellac, read through a host's reader (the MEX gateway,
// the Python arguments), so that every host makes the same checks in the same
// order with the same messages. A Reader has scalar(k), finite(k, name,
// unit), positive(k, name, unit), integer(k), values(k, n, what) and a
// static fail(message) that throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "constants.h"
#include "interpolate_plasma.h"
#include "trace_ray.h"

namespace pellac {

struct trace_request {
  double start_height;  // km
  double elevation;     // degrees
  double frequency;     // MHz
  grid_geometry geometry;
  std::vector<double> grid;  // nh x nr plasma frequencies, column-major
};

template <class Reader>
trace_request read_trace_request(const Reader& in) {
  trace_request r;
  // A start or direction that is not a number gives no ray at all. The
  // frequency is not checked: f = 0 traces a ray of NaN values.
  r.start_height = in.finite(1, "hs", "km");
  r.elevation = in.finite(2, "elev", "degrees");
  r.frequency = in.scalar(3);
  // Grid steps divide the height and range into row and column fractions.
  const double dh = in.positive(4, "dh", "km");
  const double dr = in.positive(5, "dr", "km");
  // The interpolation stencil is six rows by four columns.
  const std::int32_t nr = in.integer(6);
  if (nr < MIN_GRID_COLUMNS) Reader::fail("input 6 (nr) must be at least 4");
  const std::int32_t nh = in.integer(7);
  if (nh < MIN_GRID_ROWS) Reader::fail("input 7 (nh) must be at least 6");
  // Both counts are positive 32-bit values: their product fits a size_t.
  const std::size_t count = static_cast<std::size_t>(nh) * static_cast<std::size_t>(nr);
  r.grid = in.values(8, count, "nh*nr");
  r.geometry = grid_geometry{0.0, dh, dr, nr, nh};  // row 1 lies on the ground
  return r;
}

// The ray of a request, as far as the grid's far edge.
inline ray_points trace_request_ray(trace_request r, const radioprop::interrupt_poll& interrupt = {}) {
  const double range_limit = static_cast<double>(r.geometry.nr - 1) * r.geometry.dr;
  const density_grid grid(std::move(r.grid), r.geometry);
  return trace_ray(r.start_height, r.elevation, r.frequency, TRACE_TOLERANCE, range_limit, ANGLE_STEP,
                   grid, interrupt);
}

}  // namespace pellac
