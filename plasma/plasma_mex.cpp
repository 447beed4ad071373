// plasma(lon0, lat0, az, R, month, hour, minute, dh, dr, nr, nh [, opts]):
// the climatological plasma-frequency grid (MHz) along one great-circle path.
#include <algorithm>
#include <cstddef>
#include <memory>

#include "gateway.h"
#include "plasma_inputs.h"
#include "structs.h"

namespace {

void plasma_entry(host::gateway& g) {
  plasma::grid_request q = plasma::read_grid_request(g);
  q.options = plasma::read_model_options(g);

  const std::size_t rows = static_cast<std::size_t>(std::max(q.nh, 0));
  const std::size_t cols = static_cast<std::size_t>(std::max(q.nr, 0));
  // The output is the grid: filled in place, so the call holds it only once.
  double* grid = g.output_values(1, rows, cols, "the grid");
  auto ws = std::make_unique<plasma::profile_workspace>();
  plasma::fill_plasma_grid(q, grid, *ws, host::interrupt_poll());
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The options struct is optional.
  host::run(nlhs, plhs, nrhs, prhs, {11, 12}, 1, "11 or 12 inputs required.", "1 output required.",
            plasma_entry);
}
