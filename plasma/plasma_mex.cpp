// plasma(lon0, lat0, az, R, month, hour, minute, dh, dr, nr, nh): the
// climatological plasma-frequency grid (MHz) along one great-circle path.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "gateway.h"
#include "plasma_grid.h"

namespace {

constexpr double ACTIVITY_INDEX = 3.0;  // fixed: the caller cannot set it
constexpr double BASE_HEIGHT_KM = 0.0;  // row 1 lies on the ground

void plasma_entry(host::gateway& g) {
  plasma::grid_request q;
  // Positions and steps that are not numbers would give a grid of NaN.
  q.lon0 = g.finite(1, "lon0", "degrees");
  q.lat0 = g.finite(2, "lat0", "degrees");
  if (q.lat0 < -90.0 || q.lat0 > 90.0)
    host::gateway::fail("input 2 (lat0) must lie between -90 and 90 degrees");
  q.az = g.finite(3, "az", "degrees");
  q.r = g.finite(4, "R", nullptr);
  q.month = g.integer(5);
  q.hour = g.integer(6);
  q.minute = g.integer(7);
  q.dh = g.finite(8, "dh", "km");
  q.dr = g.finite(9, "dr", "km");
  q.nr = g.integer(10);
  q.nh = g.integer(11);
  q.k = ACTIVITY_INDEX;
  q.h0 = BASE_HEIGHT_KM;

  // The month selects a month of the map tables; the profile holds 2001 heights.
  if (q.month < 1 || q.month > plasma::MAP_MONTHS)
    host::gateway::fail("input 5 (month) must be between 1 and 12");
  if (q.nh > plasma::MAX_PROFILE_POINTS)
    host::gateway::fail("input 11 (nh) must not exceed " + std::to_string(plasma::MAX_PROFILE_POINTS));

  const std::size_t rows = static_cast<std::size_t>(std::max(q.nh, 0));
  const std::size_t cols = static_cast<std::size_t>(std::max(q.nr, 0));
  // nothrow, so that a failed request reaches the host as out of memory also
  // under allocators that abort on a throwing new.
  std::unique_ptr<double[]> grid(new (std::nothrow) double[std::max<std::size_t>(rows * cols, 1)]);
  if (!grid)
    throw radioprop::out_of_memory("out of memory: the grid needs " + std::to_string(rows) + " x " +
                                   std::to_string(cols) + " values" +
                                   radioprop::about_gigabytes(8.0 * static_cast<double>(rows) *
                                                              static_cast<double>(cols)));
  auto ws = std::make_unique<plasma::profile_workspace>();
  plasma::fill_plasma_grid(q, grid.get(), *ws, host::interrupt_poll());
  g.output(1, rows, cols, grid.get());
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  host::run(nlhs, plhs, nrhs, prhs, 11, 1, "11 inputs required.", "1 output required.", plasma_entry);
}
