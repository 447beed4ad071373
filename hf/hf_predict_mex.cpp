// p = hf_predict(tx, rx, month, hour, ssn, f [, opts]): median field strength,
// power, noise, SNR, MUF and LUF of an HF link, mode by mode.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gateway.h"
#include "interrupt.h"
#include "output_columns.h"
#include "predict_inputs.h"
#include "structs.h"

namespace {

mxArray* modes_output(const std::vector<hf::predicted_mode>& modes) {
  host::struct_output out(modes.size(),
                          {"frequency", "hops", "layer", "above_muf", "launch_elevation", "arrival_elevation",
                           "group_path", "apex", "crossings", "muf", "loss_free_space", "loss_absorption",
                           "loss_above_muf", "loss_ground", "loss_auroral", "loss_other", "basic_loss", "field",
                           "power", "probability"});
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const hf::predicted_mode& m = modes[i];
    out.set(i, "frequency", m.frequency);
    out.set(i, "hops", static_cast<double>(m.hops));
    out.set(i, "layer", m.layer == hf::layer_class::e ? "E" : "F");
    out.set(i, "above_muf", m.above_muf ? 1.0 : 0.0);
    out.set(i, "launch_elevation", m.launch_elevation);
    out.set(i, "arrival_elevation", m.arrival_elevation);
    out.set(i, "group_path", m.group_path);
    out.set(i, "apex", m.apex);
    std::vector<double> c(2 * m.crossings.size());
    for (std::size_t k = 0; k < m.crossings.size(); ++k) {
      c[k] = m.crossings[k].lat;
      c[k + m.crossings.size()] = m.crossings[k].lon;
    }
    out.set(i, "crossings", m.crossings.size(), 2, c.data());
    out.set(i, "muf", m.muf);
    out.set(i, "loss_free_space", m.losses.free_space);
    out.set(i, "loss_absorption", m.losses.absorption);
    out.set(i, "loss_above_muf", m.losses.above_muf);
    out.set(i, "loss_ground", m.losses.ground);
    out.set(i, "loss_auroral", m.losses.auroral);
    out.set(i, "loss_other", m.losses.other);
    out.set(i, "basic_loss", m.losses.basic);
    out.set(i, "field", m.field);
    out.set(i, "power", m.power);
    out.set(i, "probability", m.probability);
  }
  return out.release();
}

// The fields of the output struct: the tables' Octave rows, the frequencies
// and the modes.
std::vector<const char*> prediction_fields() {
  std::vector<const char*> names;
  auto add = [&](const auto& table) {
    for (const auto& o : table)
      if (o.octave) names.push_back(o.key);
  };
  add(hf::PREDICTION_VALUES);
  names.push_back("frequency");
  add(hf::FREQUENCY_OUTPUTS);
  add(hf::HOP_OUTPUTS);
  add(hf::MUF_RAY_OUTPUTS);
  names.push_back("modes");
  return names;
}

void set_column(host::struct_output& out, const char* key, const std::vector<double>& v) {
  out.set(0, key, v.size(), 1, v.data());
}

void predict_entry(host::gateway& g) {
  const hf::predict_request q = hf::read_predict_request(g);
  const hf::prediction p =
      hf::hf_predict(q.tx, q.rx, q.month, q.hour, q.ssn, q.frequencies, q.options, host::interrupt_poll());

  const hf::frequency_columns c = hf::columns_of(p);
  const hf::muf_ray_columns r = hf::muf_rays_of(p);
  host::struct_output out(1, prediction_fields());
  for (const hf::prediction_value& v : hf::PREDICTION_VALUES)
    if (v.octave) out.set(0, v.key, p.*v.member);
  set_column(out, "frequency", c.frequency);
  for (const hf::frequency_output& o : hf::FREQUENCY_OUTPUTS)
    if (o.octave) set_column(out, o.key, c.*o.member);
  for (const hf::hop_output& o : hf::HOP_OUTPUTS)
    if (o.octave) set_column(out, o.key, p.*o.member);
  for (const hf::muf_ray_output& o : hf::MUF_RAY_OUTPUTS)
    if (o.octave) set_column(out, o.key, r.*o.member);
  out.set(0, "modes", modes_output(p.modes));
  g.output(1, out);
}

}  // namespace

// Six inputs are tx, rx, month, hour, ssn and f; a seventh is opts. Zero outputs must be accepted
// because MATLAB passes nlhs = 0 when the result isn't assigned, and shows it as ans.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The options struct is optional.
  host::run(nlhs, plhs, nrhs, prhs, {6, 7}, {0, 1}, "6 or 7 inputs required.", "at most 1 output allowed.",
            predict_entry);
}
