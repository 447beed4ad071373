// L = Zorvan(ht, pol, f, M, terrain, K, levh, levm, xmax, zmax, Nr, Nc): the
// one-way propagation loss (dB) over a terrain path on an Nr x Nc grid of
// ground range by height.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver.h"
#include "gateway.h"
#include "zorvan_inputs.h"

namespace {

// The gateway's readers, with the dimensions of an input beside them.
struct zorvan_reader {
  host::gateway& g;
  const mxArray** prhs;
  struct dimensions {
    std::size_t rows, cols;
  };
  double finite(int k, const char* name, const char* unit) const { return g.finite(k, name, unit); }
  double positive(int k, const char* name, const char* unit) const { return g.positive(k, name, unit); }
  std::int32_t integer(int k) const { return g.integer(k); }
  std::vector<double> values(int k, std::size_t n, const char* what) const { return g.values(k, n, what); }
  dimensions shape(int k) const { return {mxGetM(prhs[k - 1]), mxGetN(prhs[k - 1])}; }
  [[noreturn]] static void fail(const std::string& message) { host::gateway::fail(message); }
};

void zorvan_entry(host::gateway& g, const mxArray* prhs[]) {
  const zorvan::inputs in = zorvan::read_inputs(zorvan_reader{g, prhs});
  const zorvan::environment env = zorvan::checked_environment<host::gateway>(in);
  const std::vector<double> grid = zorvan::loss_grid_driver(in, env, host::interrupt_poll());
  g.output(1, static_cast<std::size_t>(in.range_count), static_cast<std::size_t>(in.height_count),
           grid.data());
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  host::run(nlhs, plhs, nrhs, prhs, 12, 1, "12 inputs required.", "1 output required.",
            [prhs](host::gateway& g) { zorvan_entry(g, prhs); });
}
