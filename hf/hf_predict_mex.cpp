// p = hf_predict(tx, rx, month, hour, ssn, f [, opts]): median field strength,
// power, noise, SNR, MUF and LUF of an HF link, mode by mode.
#include <cmath>
#include <string>
#include <vector>

#include "gateway.h"
#include "interrupt.h"
#include "predict.h"
#include "structs.h"

namespace {

hf::geo_point point_input(const mxArray* a, const std::string& name) {
  const std::vector<double> v = host::vector_input(a, name);
  if (v.size() != 2) throw host::input_error{name + " must be [latitude longitude] in degrees"};
  return {v[0], v[1]};
}

template <class Enum, std::size_t N>
Enum choice(const host::option_struct& o, const char* field, const char* const (&names)[N],
            const Enum (&values)[N], const char* listing) {
  const std::string t = o.text(field);
  for (std::size_t i = 0; i < N; ++i)
    if (t == names[i]) return values[i];
  throw host::input_error{std::string("opts.") + field + " must be one of " + listing};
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
  if (o.has("noise")) {
    static const char* const names[] = {"city", "residential", "rural", "quiet rural"};
    static const hf::man_made_environment values[] = {
        hf::man_made_environment::city, hf::man_made_environment::residential, hf::man_made_environment::rural,
        hf::man_made_environment::quiet_rural};
    p.environment = choice(o, "noise", names, values, "'city', 'residential', 'rural', 'quiet rural'");
  }
  if (o.has("required_snr")) p.required_snr = o.scalar("required_snr");
  if (o.has("max_hops")) p.max_hops = o.whole("max_hops", 1, hf::MOST_HOPS);
  if (o.has("threads")) p.threads = static_cast<unsigned>(o.whole("threads", 0, 4096));
  if (o.has("foF2_maps")) {
    static const char* const names[] = {"ursi", "ccir"};
    static const plasma::foF2_map_set values[] = {plasma::foF2_map_set::ursi, plasma::foF2_map_set::ccir};
    p.model.foF2_maps = choice(o, "foF2_maps", names, values, "'ursi', 'ccir'");
  }
  if (o.has("field")) {
    static const char* const names[] = {"dipole", "igrf"};
    static const plasma::field_model values[] = {plasma::field_model::dipole, plasma::field_model::igrf};
    p.model.field = choice(o, "field", names, values, "'dipole', 'igrf'");
  }
  if (o.has("year")) p.model.year = o.scalar("year");
  if (o.has("profile")) {
    static const char* const names[] = {"text", "consistent"};
    static const plasma::profile_shape values[] = {plasma::profile_shape::text, plasma::profile_shape::consistent};
    p.model.profile = choice(o, "profile", names, values, "'text', 'consistent'");
  }
  if (o.has("geometry")) {
    static const char* const names[] = {"rays", "method"};
    static const hf::geometry_source values[] = {hf::geometry_source::rays, hf::geometry_source::method};
    p.geometry = choice(o, "geometry", names, values, "'rays', 'method'");
  }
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

void predict_entry(int nrhs, const mxArray* prhs[], mxArray* plhs[]) {
  const hf::geo_point tx = point_input(prhs[0], "input 1 (tx)");
  const hf::geo_point rx = point_input(prhs[1], "input 2 (rx)");
  const double month = host::scalar_input(prhs[2], "input 3 (month)");
  if (!(month >= 1.0 && month <= 12.0 && month == std::floor(month)))
    throw host::input_error{"input 3 (month) must be a whole number in 1..12"};
  const double hour = host::scalar_input(prhs[3], "input 4 (hour)");
  const double ssn = host::scalar_input(prhs[4], "input 5 (ssn)");
  const std::vector<double> f = host::vector_input(prhs[5], "input 6 (f)");
  const hf::predict_options options = nrhs == 7 ? read_options(prhs[6]) : hf::predict_options{};

  hf::prediction p;
  try {
    p = hf::hf_predict(tx, rx, static_cast<int>(month), hour, ssn, f, options, host::interrupt_poll());
  } catch (const std::invalid_argument& e) {
    throw host::input_error{e.what()};
  }

  const std::size_t nf = p.frequencies.size();
  std::vector<double> freq(nf), field(nf), power(nf), snr(nf), fa_a(nf), fa_m(nf), fa_g(nf), fa_t(nf), noise(nf);
  for (std::size_t i = 0; i < nf; ++i) {
    const hf::frequency_result& r = p.frequencies[i];
    freq[i] = r.frequency;
    field[i] = r.field;
    power[i] = r.power;
    snr[i] = r.snr;
    fa_a[i] = r.noise.atmospheric.fa;
    fa_m[i] = r.noise.man_made.fa;
    fa_g[i] = r.noise.galactic.fa;
    fa_t[i] = r.noise.median_sum;
    noise[i] = r.noise_power;
  }
  host::struct_output out(1, {"distance", "frequency", "field", "power", "snr", "noise_atmospheric",
                              "noise_man_made", "noise_galactic", "noise_total", "noise_power", "muf", "luf",
                              "muf_f", "muf_e", "modes"});
  out.set(0, "distance", p.distance);
  out.set(0, "frequency", nf, 1, freq.data());
  out.set(0, "field", nf, 1, field.data());
  out.set(0, "power", nf, 1, power.data());
  out.set(0, "snr", nf, 1, snr.data());
  out.set(0, "noise_atmospheric", nf, 1, fa_a.data());
  out.set(0, "noise_man_made", nf, 1, fa_m.data());
  out.set(0, "noise_galactic", nf, 1, fa_g.data());
  out.set(0, "noise_total", nf, 1, fa_t.data());
  out.set(0, "noise_power", nf, 1, noise.data());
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
  // Six or seven inputs, one output.
  const int inputs = nrhs == 7 ? 7 : 6;
  const int outputs = nlhs <= 1 ? nlhs : 1;
  host::run(nlhs, plhs, nrhs, prhs, inputs, outputs, "6 or 7 inputs required.", "at most 1 output allowed.",
            [&](host::gateway&) { predict_entry(nrhs, prhs, plhs); });
}
