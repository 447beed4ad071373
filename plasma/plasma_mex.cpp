// plasma(lon0, lat0, az, R, month, hour, minute, dh, dr, nr, nh): the
// climatological plasma-frequency grid (MHz) along one great-circle path.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "gateway.h"
#include "plasma_inputs.h"

namespace {

void plasma_entry(host::gateway& g) {
  const plasma::grid_request q = plasma::read_grid_request(g);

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
