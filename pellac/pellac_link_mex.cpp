// [modes, muf] = pellac_link(hs, D, f, dh, dr, grid [, opts]): the HF rays
// that land at ground range D after n hops, and the highest frequency of each n.
#include <algorithm>
#include <string>
#include <vector>

#include "gateway.h"
#include "interrupt.h"
#include "link.h"
#include "ray_mex_inputs.h"
#include "structs.h"

namespace {

void link_entry(host::gateway& g, const mxArray* prhs[], mxArray* plhs[]) {
  const double hs = host::scalar_input(prhs[0], "input 1 (hs)");
  const double distance = host::scalar_input(prhs[1], "input 2 (D)");
  const std::vector<double> f = host::vector_input(prhs[2], "input 3 (f)");
  const double dh = pellac::mex::step_input(prhs[3], "input 4 (dh)");
  const double dr = pellac::mex::step_input(prhs[4], "input 5 (dr)");
  const pellac::density_grid grid = pellac::mex::grid_input(prhs[5], "input 6 (grid)", dh, dr);
  pellac::link_options options;
  if (g.given(7)) {
    const host::option_struct o(prhs[6], "opts", {"mode", "threads", "max_hops", "points", "hops",
                                                  "elevations", "tolerance"});
    pellac::mex::read_fan_options(o, options.fan);
    if (o.has("hops")) options.hops = pellac::checked_hops<host::gateway>(o.vector("hops"), "opts.hops");
    if (o.has("elevations")) options.elevations = o.vector("elevations");
    if (o.has("tolerance")) options.tolerance = o.scalar("tolerance");
  }
  options.muf = g.wanted(2);

  const pellac::link_result result =
      pellac::find_link_modes(hs, distance, f, grid, options, host::interrupt_poll());

  host::struct_output out(result.modes.size(), {"frequency", "hops", "elevation", "group", "phase",
                                                "loss", "apex", "ray", "range", "height"});
  for (std::size_t i = 0; i < result.modes.size(); ++i) {
    const pellac::link_mode& m = result.modes[i];
    out.set(i, "frequency", m.frequency);
    out.set(i, "hops", static_cast<double>(m.hops));
    out.set(i, "elevation", m.elevation);
    out.set(i, "group", m.group_path);
    out.set(i, "phase", m.phase_path);
    out.set(i, "loss", m.loss);
    out.set(i, "apex", m.apex);
    out.set(i, "ray", pellac::branch_name(m.ray));
    out.set(i, "range", m.ground_range.size(), 1, m.ground_range.data());
    out.set(i, "height", m.height.size(), 1, m.height.data());
  }
  plhs[0] = out.release();
  if (g.wanted(2)) g.output(2, result.muf.size(), 1, result.muf.data());
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The options struct is optional, and so is the MUF.
  host::run(nlhs, plhs, nrhs, prhs, {6, 7}, {0, 2}, "6 or 7 inputs required.", "at most 2 outputs allowed.",
            [&](host::gateway& g) { link_entry(g, prhs, plhs); });
}
