// [modes, mufs] = pellac_link_3d(tx, rx, f, v [, opts]): the HF modes of the
// ordinary and extraordinary waves between two places through a volume of
// plasma_volume, and the MUF of each wave and hop count.
#include <string>
#include <utility>
#include <vector>

#include "gateway.h"
#include "interrupt.h"
#include "link_3d.h"
#include "ray_inputs.h"
#include "structs.h"
#include "volume_mex_input.h"

namespace {

struct reader {
  [[noreturn]] static void fail(const std::string& message) { host::gateway::fail(message); }
};

void link_entry(host::gateway& g, const mxArray* v) {
  const std::vector<double> tx = g.vector_of(1, "input 1 (tx)");
  if (tx.size() != 2 && tx.size() != 3)
    host::gateway::fail("input 1 (tx) must be [latitude longitude] or [latitude longitude height] in degrees and km");
  const std::vector<double> rx = g.vector_of(2, "input 2 (rx)");
  if (rx.size() != 2) host::gateway::fail("input 2 (rx) must be [latitude longitude] in degrees");
  const std::vector<double> f = g.vector_of(3, "input 3 (f)");
  const pellac::volume_medium medium(pellac::mex::read_volume(v, "input 4 (v)"));
  const auto o = g.options(5, {"wave", "hops", "tolerance", "points", "point_spacing", "threads"});
  pellac::link_3d_options opts;
  if (o.has("wave")) {
    if (o.text("wave") == "both")
      opts.waves = {pellac::wave_mode::ordinary, pellac::wave_mode::extraordinary};
    else
      opts.waves = {pellac::mex::wave_option(o, "'O', 'X', 'both' or 'none'")};
  }
  if (o.has("hops")) opts.hops = pellac::checked_hops<reader>(o.vector("hops"), o.name("hops"));
  if (o.has("tolerance")) opts.tolerance = o.scalar("tolerance");
  if (o.has("points")) opts.points = o.flag("points");
  if (o.has("point_spacing")) opts.point_spacing = o.scalar("point_spacing");
  opts.threads = o.threads("threads", 1);
  opts.muf = g.wanted(2);

  const pellac::link_3d_result r = pellac::find_link_modes_3d(
      {tx[0], tx[1], tx.size() == 3 ? tx[2] : 0.0, rx[0], rx[1]}, f, medium, opts, host::interrupt_poll());

  host::struct_output out(r.modes.size(),
                          {"frequency", "wave", "hops", "elevation", "bearing", "ray", "group", "phase", "absorption",
                           "loss", "apex", "arrival_elevation", "arrival_bearing", "miss", "axial_ratio", "tilt",
                           "lat", "lon", "height"});
  for (std::size_t i = 0; i < r.modes.size(); ++i) {
    const pellac::link_mode_3d& m = r.modes[i];
    const pellac::hop_3d& h = m.landing;
    out.set(i, "frequency", m.frequency);
    out.set(i, "wave", pellac::wave_label(m.wave));
    out.set(i, "hops", static_cast<double>(m.hops));
    out.set(i, "elevation", m.elevation);
    out.set(i, "bearing", m.bearing);
    out.set(i, "ray", pellac::branch_name(m.ray));
    out.set(i, "group", h.group);
    out.set(i, "phase", h.phase);
    out.set(i, "absorption", h.absorption);
    out.set(i, "loss", h.loss);
    out.set(i, "apex", m.apex);
    out.set(i, "arrival_elevation", h.elevation);
    out.set(i, "arrival_bearing", h.bearing);
    out.set(i, "miss", m.miss);
    out.set(i, "axial_ratio", h.axial_ratio);
    out.set(i, "tilt", h.tilt);
    const std::size_t k = m.points.size();
    std::vector<double> cols(3 * k);
    for (std::size_t j = 0; j < k; ++j) {
      cols[j] = m.points[j].lat;
      cols[j + k] = m.points[j].lon;
      cols[j + 2 * k] = m.points[j].height;
    }
    out.set(i, "lat", k, 1, cols.data());
    out.set(i, "lon", k, 1, cols.data() + k);
    out.set(i, "height", k, 1, cols.data() + 2 * k);
  }
  g.output(1, out);
  if (!g.wanted(2)) return;
  host::struct_output mufs(r.mufs.size(),
                           {"wave", "hops", "muf", "layer", "elevation", "bearing", "group", "lower_bound", "muf_e",
                            "muf_e_elevation", "muf_e_bearing", "muf_e_group", "muf_e_lower_bound", "muf_f",
                            "muf_f_elevation", "muf_f_bearing", "muf_f_group", "muf_f_lower_bound"});
  for (std::size_t k = 0; k < r.mufs.size(); ++k) {
    const pellac::hop_muf_3d& h = r.mufs[k];
    mufs.set(k, "wave", pellac::wave_label(h.wave));
    mufs.set(k, "hops", static_cast<double>(h.hops));
    mufs.set(k, "muf", h.all.frequency);
    mufs.set(k, "layer", pellac::layer_label(h.all.layer));
    mufs.set(k, "elevation", h.all.elevation);
    mufs.set(k, "bearing", h.all.bearing);
    mufs.set(k, "group", h.all.group_path);
    mufs.set(k, "lower_bound", mxCreateLogicalScalar(h.all.lower_bound));
    for (const auto& [layer, name] : {std::pair{&h.e, "muf_e"}, std::pair{&h.f, "muf_f"}}) {
      const std::string n = name;
      mufs.set(k, name, layer->frequency);
      mufs.set(k, (n + "_elevation").c_str(), layer->elevation);
      mufs.set(k, (n + "_bearing").c_str(), layer->bearing);
      mufs.set(k, (n + "_group").c_str(), layer->group_path);
      mufs.set(k, (n + "_lower_bound").c_str(), mxCreateLogicalScalar(layer->lower_bound));
    }
  }
  g.output(2, mufs);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const mxArray* v = nrhs >= 4 ? prhs[3] : nullptr;
  // The options struct is optional, and so are the MUFs.
  host::run(nlhs, plhs, nrhs, prhs, {4, 5}, {0, 2}, "4 or 5 inputs required.", "at most 2 outputs allowed.",
            [v](host::gateway& g) { link_entry(g, v); });
}
