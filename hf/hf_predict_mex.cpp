// p = hf_predict(tx, rx, month, hour, ssn, f [, opts]): median field strength,
// power, noise, SNR, MUF and LUF of an HF link, mode by mode.
#include <cmath>
#include <string>
#include <vector>

#include "gateway.h"
#include "interrupt.h"
#include "predict_inputs.h"
#include "structs.h"

namespace {

// Builds a struct array with one element per mode; without modes it has no elements but still its
// field names. A name used in a set call below must also stand in this list.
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
    // The layer is a two-way choice: whatever is not e is reported as "F".
    out.set(i, "layer", m.layer == hf::layer_class::e ? "E" : "F");
    out.set(i, "above_muf", m.above_muf ? 1.0 : 0.0);
    out.set(i, "launch_elevation", m.launch_elevation);
    out.set(i, "arrival_elevation", m.arrival_elevation);
    out.set(i, "group_path", m.group_path);
    out.set(i, "apex", m.apex);
    // MATLAB stores matrices column by column, so the latitudes fill the first half and the
    // longitudes the second. With 3 crossings, c[0] to c[2] are latitudes and c[3] to c[5]
    // longitudes, giving a 3 x 2 matrix.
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

// Reads and checks the request through read_predict_request, runs the prediction, and packs the
// result into a single struct whose modes field holds the nested struct array.
void predict_entry(host::gateway& g) {
  const hf::predict_request q = hf::read_predict_request(g);
  const hf::prediction p =
      hf::hf_predict(q.tx, q.rx, q.month, q.hour, q.ssn, q.frequencies, q.options, host::interrupt_poll());

  // The per-frequency results are regrouped into one vector per quantity, since each output field
  // is a column. Every vector must hold nf values, because nf is the length given with each
  // pointer.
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
  // These two are sized by their own lengths, not by nf.
  out.set(0, "muf_f", p.muf_f.size(), 1, p.muf_f.data());
  out.set(0, "muf_e", p.muf_e.size(), 1, p.muf_e.data());
  // The nested array is built first and then attached as one field of the outer struct.
  mxArray* modes = modes_output(p.modes);
  out.set(0, "modes", modes);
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
