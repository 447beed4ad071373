// rays = pellac_fan(hs, elev, f, dh, dr, grid [, opts]): a fan of HF rays
// through a plasma-frequency grid, one ray per thread task.
#include <string>
#include <vector>

#include "fan_inputs.h"
#include "gateway.h"
#include "interrupt.h"
#include "structs.h"

namespace {

// One row per ground contact: range, group, phase, loss, apex height and range.
std::vector<double> hop_table(const std::vector<pellac::hop_record>& hops) {
  const std::size_t n = hops.size();
  std::vector<double> t(6 * n);
  for (std::size_t k = 0; k < n; ++k) {
    t[k] = hops[k].ground_range;
    t[k + n] = hops[k].group_path;
    t[k + 2 * n] = hops[k].phase_path;
    t[k + 3 * n] = hops[k].loss;
    t[k + 4 * n] = hops[k].apex_height;
    t[k + 5 * n] = hops[k].apex_range;
  }
  return t;
}

void fan_entry(host::gateway& g) {
  const pellac::fan_request q = pellac::read_fan_request(g);
  const std::vector<pellac::fan_ray> rays =
      pellac::trace_fan(q.start_height, q.elevations, q.frequencies, q.grid, q.options, host::interrupt_poll());

  host::struct_output out(rays.size(), {"elevation", "frequency", "group", "phase", "loss", "range",
                                        "height", "hops", "ending"});
  for (std::size_t i = 0; i < rays.size(); ++i) {
    const pellac::fan_ray& r = rays[i];
    const std::size_t k = static_cast<std::size_t>(r.points.point_count);
    out.set(i, "elevation", r.elevation);
    out.set(i, "frequency", r.frequency);
    out.set(i, "group", k, 1, r.points.group_path.data());
    out.set(i, "phase", k, 1, r.points.phase_path.data());
    out.set(i, "loss", k, 1, r.points.loss.data());
    out.set(i, "range", k, 1, r.points.ground_range.data());
    out.set(i, "height", k, 1, r.points.height.data());
    out.set(i, "hops", r.hops.size(), 6, hop_table(r.hops).data());
    out.set(i, "ending", pellac::ending_name(r.ending));
  }
  g.output(1, out);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The options struct is optional.
  host::run(nlhs, plhs, nrhs, prhs, {6, 7}, {0, 1}, "6 or 7 inputs required.", "at most 1 output allowed.",
            fan_entry);
}
