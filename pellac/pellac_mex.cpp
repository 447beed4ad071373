// [k, group, phase, loss, range, height] = Pellac(hs, elev, f, dh, dr, nr, nh, grid):
// one HF ray traced through a plasma-frequency grid over a spherical Earth.
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "gateway.h"
#include "pellac_inputs.h"

namespace {

void pellac_entry(host::gateway& g) {
  // The grid copy is released before the outputs are made.
  const pellac::ray_points ray =
      pellac::trace_request_ray(pellac::read_trace_request(g), host::interrupt_poll());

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
