// The eight inputs of Pellac, read through a host's reader (the MEX gateway,
// the Python arguments), so that every host makes the same checks in the same
// order with the same messages. A Reader has scalar(k), finite(k, name,
// unit), positive(k, name, unit), integer(k), shape(k) (rows and columns),
// values(k, n, what) and a static fail(message) that throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "constants.h"
#include "input_limits.h"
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
  // A start or direction that is not a number gives no ray at all.
  r.start_height = in.finite(1, "hs", "km");
  r.elevation = in.finite(2, "elev", "degrees");
  r.frequency = in.finite(3, "f", "MHz");
  // Grid steps divide the height and range into row and column fractions.
  const double dh = in.positive(4, "dh", "km");
  const double dr = in.positive(5, "dr", "km");
  for (const std::string& problem : {step_problem(dh, "input 4 (dh)"), step_problem(dr, "input 5 (dr)")})
    if (!problem.empty()) Reader::fail(problem);
  // The interpolation stencil is six rows by four columns.
  const std::int32_t nr = in.integer(6);
  if (nr < MIN_GRID_COLUMNS) Reader::fail("input 6 (nr) must be at least 4");
  const std::int32_t nh = in.integer(7);
  if (nh < MIN_GRID_ROWS) Reader::fail("input 7 (nh) must be at least 6");
  // A matrix is read as it stands: nh rows of heights by nr columns of
  // ranges. Any other matrix (a transposed grid above all) would be read in
  // the wrong order; a vector is read column-major, as the values come.
  const auto [rows, cols] = in.shape(8);
  if (rows > 1 && cols > 1 && !(rows == static_cast<std::size_t>(nh) && cols == static_cast<std::size_t>(nr)))
    Reader::fail("input 8 (grid) is a " + std::to_string(rows) + " x " + std::to_string(cols) +
                 " matrix, not nh x nr = " + std::to_string(nh) + " x " + std::to_string(nr) +
                 " (heights x ranges); a vector of at least nh*nr values is read column-major");
  // Both counts are positive 32-bit values: their product fits a size_t.
  const std::size_t count = static_cast<std::size_t>(nh) * static_cast<std::size_t>(nr);
  r.grid = in.values(8, count, "nh*nr");
  r.geometry = grid_geometry{0.0, dh, dr, nr, nh};  // row 1 lies on the ground
  // The extent bounds the trace's work: a ray ends at the grid's top or its
  // far edge, and its angular range grows at least as fast as sqrt(1e-5) / r
  // per km of group path.
  const std::string extent = grid_extent_problem(r.geometry, "inputs 4 (dh) and 7 (nh)", "inputs 5 (dr) and 6 (nr)");
  if (!extent.empty()) Reader::fail(extent);
  const std::string start = start_problem(r.start_height, r.geometry, "input 1 (hs)");
  if (!start.empty()) Reader::fail(start);
  // f = 0 is the degenerate ray: traced, of NaN values.
  if (r.frequency != 0.0 && !frequency_in_range(r.frequency))
    Reader::fail("input 3 (f) must be 0 or have a magnitude " + frequency_range_text() +
                 " (a negative f traces the ray without phase path and loss)");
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
