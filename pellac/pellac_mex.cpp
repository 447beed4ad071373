// [k, group, phase, loss, range, height] = Pellac(hs, elev, f, dh, dr, nr, nh, grid):
// one HF ray traced through a plasma-frequency grid over a spherical Earth.
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "constants.h"
#include "gateway.h"
#include "interpolate_plasma.h"
#include "trace_ray.h"

namespace {

constexpr double BASE_HEIGHT_KM = 0.0;  // row 1 of the grid lies on the ground

void pellac_entry(host::gateway& g) {
  // A start or direction that is not a number gives no ray at all. The
  // frequency is not checked: f = 0 traces a ray of NaN values.
  const double start_height = g.finite(1, "hs", "km");
  const double elevation = g.finite(2, "elev", "degrees");
  const double frequency = g.scalar(3);
  // Grid steps divide the height and range into row and column fractions.
  const double dh = g.positive(4, "dh", "km");
  const double dr = g.positive(5, "dr", "km");
  // The interpolation stencil is six rows by four columns.
  const std::int32_t nr = g.integer(6);
  if (nr < pellac::MIN_GRID_COLUMNS) host::gateway::fail("input 6 (nr) must be at least 4");
  const std::int32_t nh = g.integer(7);
  if (nh < pellac::MIN_GRID_ROWS) host::gateway::fail("input 7 (nh) must be at least 6");

  // Both counts are positive 32-bit values: their product fits a size_t.
  const std::size_t count = static_cast<std::size_t>(nh) * static_cast<std::size_t>(nr);
  const double range_limit = static_cast<double>(nr - 1) * dr;
  pellac::ray_points ray;
  {
    const pellac::density_grid grid(g.values(8, count, "nh*nr"),
                                    pellac::grid_geometry{BASE_HEIGHT_KM, dh, dr, nr, nh});
    ray = pellac::trace_ray(start_height, elevation, frequency, pellac::TRACE_TOLERANCE,
                            range_limit, pellac::ANGLE_STEP, grid, host::interrupt_poll());
  }

  const double k = static_cast<double>(ray.point_count);
  const std::size_t rows = static_cast<std::size_t>(ray.point_count);
  g.output(1, 1, 1, &k);
  g.output(2, rows, 1, ray.group_path.data());
  g.output(3, rows, 1, ray.phase_path.data());
  g.output(4, rows, 1, ray.loss.data());
  g.output(5, rows, 1, ray.ground_range.data());
  g.output(6, rows, 1, ray.height.data());
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  host::run(nlhs, plhs, nrhs, prhs, 8, 6, "8 inputs required.", "6 outputs required.", pellac_entry);
}
