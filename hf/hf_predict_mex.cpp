// p = hf_predict(tx, rx, month, hour, ssn, f [, opts]): median field strength,
// power, noise, SNR, MUF and LUF of an HF link, mode by mode.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gateway.h"
#include "interrupt.h"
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

void predict_entry(host::gateway& g) {
  const hf::predict_request q = hf::read_predict_request(g);
  const hf::prediction p =
      hf::hf_predict(q.tx, q.rx, q.month, q.hour, q.ssn, q.frequencies, q.options, host::interrupt_poll());

  const hf::frequency_columns c = hf::columns_of(p);
  const std::size_t nf = c.frequency.size();
  host::struct_output out(1, {"distance", "frequency", "field", "power", "snr", "noise_atmospheric",
                              "noise_man_made", "noise_galactic", "noise_total", "noise_power", "muf", "luf",
                              "muf_f", "muf_e", "modes", "field_upper", "field_lower", "snr_upper", "snr_lower",
                              "probability", "reliability", "basic_muf", "muf_f_elevation", "muf_f_group",
                              "muf_f_lower_bound", "muf_e_elevation", "muf_e_group", "muf_e_lower_bound"});
  out.set(0, "distance", p.distance);
  // The per-frequency columns.
  const std::pair<const char*, const std::vector<double>*> columns[] = {
      {"frequency", &c.frequency},     {"field", &c.field},
      {"power", &c.power},             {"snr", &c.snr},
      {"noise_atmospheric", &c.atmospheric}, {"noise_man_made", &c.man_made},
      {"noise_galactic", &c.galactic}, {"noise_total", &c.noise_total},
      {"noise_power", &c.noise_power}, {"field_upper", &c.field_upper},
      {"field_lower", &c.field_lower}, {"snr_upper", &c.snr_upper},
      {"snr_lower", &c.snr_lower},     {"probability", &c.probability},
      {"reliability", &c.reliability}};
  for (const auto& [name, values] : columns) out.set(0, name, nf, 1, values->data());
  out.set(0, "muf", p.muf);
  out.set(0, "luf", p.luf);
  out.set(0, "muf_f", p.muf_f.size(), 1, p.muf_f.data());
  out.set(0, "muf_e", p.muf_e.size(), 1, p.muf_e.data());
  out.set(0, "basic_muf", p.basic_muf);
  const hf::muf_ray_columns r = hf::muf_rays_of(p);
  const std::pair<const char*, const std::vector<double>*> muf_rays[] = {
      {"muf_f_elevation", &r.f_elevation}, {"muf_f_group", &r.f_group}, {"muf_f_lower_bound", &r.f_lower_bound},
      {"muf_e_elevation", &r.e_elevation}, {"muf_e_group", &r.e_group}, {"muf_e_lower_bound", &r.e_lower_bound}};
  for (const auto& [name, values] : muf_rays) out.set(0, name, values->size(), 1, values->data());
  mxArray* modes = modes_output(p.modes);
  out.set(0, "modes", modes);
  g.output(1, out);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The options struct is optional.
  host::run(nlhs, plhs, nrhs, prhs, {6, 7}, {0, 1}, "6 or 7 inputs required.", "at most 1 output allowed.",
            predict_entry);
}
