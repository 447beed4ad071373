// [modes, muf, mufs] = pellac_link(hs, D, f, dh, dr, grid [, opts]): the HF
// rays that land at ground range D after n hops, and the MUF of each n.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gateway.h"
#include "interrupt.h"
#include "fan_inputs.h"
#include "structs.h"

namespace {

void link_entry(host::gateway& g) {
  pellac::link_request q = pellac::read_link_request(g);
  q.options.muf = g.wanted(2) || g.wanted(3);
  const pellac::link_result result = pellac::find_link_modes(q.start_height, q.distance, q.frequencies, q.grid,
                                                             q.options, host::interrupt_poll());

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
  g.output(1, out);
  if (g.wanted(2)) g.output(2, result.muf.size(), 1, result.muf.data());
  if (!g.wanted(3)) return;
  host::struct_output mufs(result.mufs.size(),
                           {"hops", "muf", "layer", "elevation", "group", "lower_bound", "muf_e", "muf_e_elevation",
                            "muf_e_group", "muf_e_lower_bound", "muf_f", "muf_f_elevation", "muf_f_group",
                            "muf_f_lower_bound"});
  for (std::size_t k = 0; k < result.mufs.size(); ++k) {
    const pellac::hop_muf& h = result.mufs[k];
    mufs.set(k, "hops", static_cast<double>(h.hops));
    mufs.set(k, "muf", h.all.frequency);
    mufs.set(k, "layer", pellac::layer_label(h.all.layer));
    mufs.set(k, "elevation", h.all.elevation);
    mufs.set(k, "group", h.all.group_path);
    mufs.set(k, "lower_bound", mxCreateLogicalScalar(h.all.lower_bound));
    for (const auto& [layer, name] : {std::pair{&h.e, "muf_e"}, std::pair{&h.f, "muf_f"}}) {
      const std::string n = name;
      mufs.set(k, name, layer->frequency);
      mufs.set(k, (n + "_elevation").c_str(), layer->elevation);
      mufs.set(k, (n + "_group").c_str(), layer->group_path);
      mufs.set(k, (n + "_lower_bound").c_str(), mxCreateLogicalScalar(layer->lower_bound));
    }
  }
  g.output(3, mufs);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The options struct is optional, and so is the MUF.
  host::run(nlhs, plhs, nrhs, prhs, {6, 7}, {0, 3}, "6 or 7 inputs required.", "at most 3 outputs allowed.",
            link_entry);
}
