// p = hf_predict(tx, rx, month, hour, ssn, f [, opts]): median field strength,
// power, noise, SNR, MUF and LUF of an HF link, mode by mode.
#include <cmath>
#include <string>
#include <vector>

#include "gateway.h"
#include "interrupt.h"
#include "option_names.h"
#include "predict.h"
#include "structs.h"
#include "threads.h"

namespace {

hf::geo_point point_input(const mxArray* a, const std::string& name) {
  const std::vector<double> v = host::vector_input(a, name);
  if (v.size() != 2) throw host::input_error{name + " must be [latitude longitude] in degrees"};
  return {v[0], v[1]};
}

hf::gain_pattern gain_input(const host::option_struct& o, const char* gain, const char* elevation) {
  hf::gain_pattern g;
  if (o.has(gain)) g.gain = o.vector(gain);
  if (o.has(elevation)) g.elevation = o.vector(elevation);
  return g;
}

hf::predict_options read_options(const mxArray* a) {
  const host::option_struct o(a, "opts",
                              {"power", "tx_gain", "tx_elevation", "rx_gain", "rx_elevation", "bandwidth", "noise",
                               "required_snr", "max_hops", "threads", "foF2_maps", "field", "year", "profile",
                               "geometry"});
  hf::predict_options p;
  if (o.has("power")) p.power = o.scalar("power");
  p.tx_gain = gain_input(o, "tx_gain", "tx_elevation");
  p.rx_gain = gain_input(o, "rx_gain", "rx_elevation");
  if (o.has("bandwidth")) p.bandwidth = o.scalar("bandwidth");
  if (o.has("noise")) p.environment = hf::environment_named(o.text("noise"), "opts.noise");
  if (o.has("required_snr")) p.required_snr = o.scalar("required_snr");
  if (o.has("max_hops")) p.max_hops = o.whole("max_hops", 1, hf::MOST_HOPS);
  if (o.has("threads")) p.threads = static_cast<unsigned>(o.whole("threads", 0, static_cast<int>(radioprop::MOST_THREADS)));
  if (o.has("foF2_maps")) p.model.foF2_maps = hf::foF2_maps_named(o.text("foF2_maps"), "opts.foF2_maps");
  if (o.has("field")) p.model.field = hf::field_named(o.text("field"), "opts.field");
  if (o.has("year")) p.model.year = o.scalar("year");
  if (o.has("profile")) p.model.profile = hf::profile_named(o.text("profile"), "opts.profile");
  if (o.has("geometry")) p.geometry = hf::geometry_named(o.text("geometry"), "opts.geometry");
  return p;
}

mxArray* modes_output(const std::vector<hf::predicted_mode>& modes) {
  host::struct_output out(modes.size(),
                          {"frequency", "hops", "layer", "above_muf", "launch_elevation", "arrival_elevation",
                           "group_path", "apex", "crossings", "muf", "loss_free_space", "loss_absorption",
                           "loss_above_muf", "loss_ground", "loss_auroral", "loss_other", "basic_loss", "field",
                           "power"});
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
  }
  return out.release();
}

void predict_entry(const host::gateway& g, const mxArray* prhs[], mxArray* plhs[]) {
  const hf::geo_point tx = point_input(prhs[0], "input 1 (tx)");
  const hf::geo_point rx = point_input(prhs[1], "input 2 (rx)");
  const double month = host::scalar_input(prhs[2], "input 3 (month)");
  if (!(month >= 1.0 && month <= 12.0 && month == std::floor(month)))
    throw host::input_error{"input 3 (month) must be a whole number in 1..12"};
  const double hour = host::scalar_input(prhs[3], "input 4 (hour)");
  const double ssn = host::scalar_input(prhs[4], "input 5 (ssn)");
  const std::vector<double> f = host::vector_input(prhs[5], "input 6 (f)");
  hf::prediction p;
  try {
    const hf::predict_options options = g.given(7) ? read_options(prhs[6]) : hf::predict_options{};
    p = hf::hf_predict(tx, rx, static_cast<int>(month), hour, ssn, f, options, host::interrupt_poll());
  } catch (const std::invalid_argument& e) {
    throw host::input_error{e.what()};
  }

  const hf::frequency_columns c = hf::columns_of(p);
  const std::size_t nf = c.frequency.size();
  host::struct_output out(1, {"distance", "frequency", "field", "power", "snr", "noise_atmospheric",
                              "noise_man_made", "noise_galactic", "noise_total", "noise_power", "muf", "luf",
                              "muf_f", "muf_e", "modes"});
  out.set(0, "distance", p.distance);
  out.set(0, "frequency", nf, 1, c.frequency.data());
  out.set(0, "field", nf, 1, c.field.data());
  out.set(0, "power", nf, 1, c.power.data());
  out.set(0, "snr", nf, 1, c.snr.data());
  out.set(0, "noise_atmospheric", nf, 1, c.atmospheric.data());
  out.set(0, "noise_man_made", nf, 1, c.man_made.data());
  out.set(0, "noise_galactic", nf, 1, c.galactic.data());
  out.set(0, "noise_total", nf, 1, c.noise_total.data());
  out.set(0, "noise_power", nf, 1, c.noise_power.data());
  out.set(0, "muf", p.muf);
  out.set(0, "luf", p.luf);
  out.set(0, "muf_f", p.muf_f.size(), 1, p.muf_f.data());
  out.set(0, "muf_e", p.muf_e.size(), 1, p.muf_e.data());
  mxArray* modes = modes_output(p.modes);
  mxArray* result = out.release();
  mxSetField(result, 0, "modes", modes);
  plhs[0] = result;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The options struct is optional.
  host::run(nlhs, plhs, nrhs, prhs, {6, 7}, {0, 1}, "6 or 7 inputs required.", "at most 1 output allowed.",
            [&](host::gateway& g) { predict_entry(g, prhs, plhs); });
}
