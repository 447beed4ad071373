// L = Zorvan(ht, pol, f, M, terrain, K, levh, levm, xmax, zmax, Nr, Nc): the
// one-way propagation loss (dB) over a terrain path on an Nr x Nc grid of
// ground range by height.
#include <cstddef>
#include <string>
#include <vector>

#include "driver.h"
#include "gateway.h"
#include "zorvan_inputs.h"

namespace {

void zorvan_entry(host::gateway& g) {
  const zorvan::inputs in = zorvan::read_inputs(g);
  const zorvan::environment env = zorvan::checked_environment<host::gateway>(in);
  const std::vector<double> grid = zorvan::loss_grid_driver(in, env, host::interrupt_poll());
  g.output(1, static_cast<std::size_t>(in.range_count), static_cast<std::size_t>(in.height_count),
           grid.data());
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  host::run(nlhs, plhs, nrhs, prhs, 12, 1, "12 inputs required.", "1 output required.", zorvan_entry);
}
