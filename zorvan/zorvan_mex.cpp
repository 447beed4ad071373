// L = Zorvan(ht, pol, f, M, terrain, K, levh, levm, xmax, zmax, Nr, Nc): the
// one-way propagation loss (dB) over a terrain path on an Nr x Nc grid of
// ground range by height.
#include <cstddef>
#include <string>
#include <vector>

#include "driver.h"
#include "environment.h"
#include "gateway.h"

namespace {

void zorvan_entry(host::gateway& g) {
  zorvan::inputs in;
  // Values that are not numbers, or a frequency, range or height at or below
  // zero, would give a grid of NaN or a march without end.
  in.tx_height = g.finite(1, "ht", "metres");
  in.polarisation = g.integer(2);
  in.frequency_mhz = g.positive(3, "f", "MHz");
  in.terrain_count = g.integer(4);
  if (in.terrain_count >= 1)
    in.terrain = g.values(5, std::size_t{5} * static_cast<std::size_t>(in.terrain_count), "5*M");
  if (const std::string problem = zorvan::check_terrain(in); !problem.empty())
    host::gateway::fail(problem);

  in.level_count = g.integer(6);
  if (in.level_count >= 1) {
    const std::size_t k = static_cast<std::size_t>(in.level_count);
    in.level_heights = g.values(7, k, "K");
    in.level_values = g.values(8, k, "K");
  }
  if (const std::string problem = zorvan::check_levels(in); !problem.empty())
    host::gateway::fail(problem);

  in.max_range = g.positive(9, "xmax", "metres");
  // Column i lies at (i - 1) zmax / (Nc - 1); the marched columns are found by
  // dividing a height by that step.
  in.max_height = g.positive(10, "zmax", "metres");
  // The grid steps divide by the counts less one.
  in.range_count = g.integer(11);
  if (in.range_count < 2) host::gateway::fail("input 11 (Nr) must be at least 2");
  in.height_count = g.integer(12);
  if (in.height_count < 2) host::gateway::fail("input 12 (Nc) must be at least 2");

  const zorvan::environment env = zorvan::build_environment(in);
  if (const std::string problem = zorvan::check_antenna(in, env); !problem.empty())
    host::gateway::fail(problem);
  const std::vector<double> grid = zorvan::loss_grid_driver(in, env, host::interrupt_poll());
  g.output(1, static_cast<std::size_t>(in.range_count), static_cast<std::size_t>(in.height_count),
           grid.data());
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  host::run(nlhs, plhs, nrhs, prhs, 12, 1, "12 inputs required.", "1 output required.", zorvan_entry);
}
