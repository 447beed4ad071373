// The inputs of hf_predict, read through a host's reader (the MEX gateway,
// the Python arguments), so that both hosts make the same checks in the same
// order with the same messages. The Reader and its options are those of
// pellac's fan_inputs.h.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "option_names.h"
#include "plasma_inputs.h"
#include "predict.h"

namespace hf {

struct predict_request {
  geo_point tx, rx;
  int month = 1;
  double hour = 0.0;  // UT
  double ssn = 0.0;
  std::vector<double> frequencies;  // MHz
  predict_options options;
};

namespace detail {

template <class Reader>
geo_point read_point(const Reader& in, int k, const std::string& name) {
  const std::vector<double> v = in.vector_of(k, name);
  if (v.size() != 2) Reader::fail(name + " must be [latitude longitude] in degrees");
  return {v[0], v[1]};
}

// An elevation table alone would be taken and ignored: it needs its gains.
template <class Reader, class Options>
gain_pattern read_gain(const Options& o, const char* gain, const char* elevation) {
  if (o.has(elevation) && !o.has(gain)) Reader::fail(o.name(elevation) + " is used only with " + o.name(gain));
  gain_pattern g;
  if (o.has(gain)) g.gain = o.vector(gain);
  if (o.has(elevation)) g.elevation = o.vector(elevation);
  return g;
}

// A text option by its name: environment_named and its kind.
template <class Reader, class Options, class Named>
auto read_named(const Options& o, const char* field, Named named) {
  try {
    return named(o.text(field), o.name(field));
  } catch (const std::invalid_argument& e) {
    Reader::fail(e.what());
  }
}

}  // namespace detail

// hf_predict(tx, rx, month, hour, ssn, f [, opts]).
template <class Reader>
predict_request read_predict_request(const Reader& in) {
  predict_request q;
  q.tx = detail::read_point(in, 1, "input 1 (tx)");
  q.rx = detail::read_point(in, 2, "input 2 (rx)");
  const double month = in.single(3, "input 3 (month)");
  if (!(month >= 1.0 && month <= 12.0 && month == std::floor(month)))
    Reader::fail("input 3 (month) must be a whole number in 1..12");
  q.month = static_cast<int>(month);
  q.hour = in.single(4, "input 4 (hour)");
  q.ssn = in.single(5, "input 5 (ssn)");
  q.frequencies = in.vector_of(6, "input 6 (f)");

  const auto o = in.options(7, {"power", "tx_gain", "tx_elevation", "rx_gain", "rx_elevation", "bandwidth",
                                "noise", "required_snr", "max_hops", "threads", "foF2_maps", "field", "year",
                                "profile", "geometry", "path"});
  predict_options& p = q.options;
  if (o.has("power")) p.power = o.scalar("power");
  p.tx_gain = detail::read_gain<Reader>(o, "tx_gain", "tx_elevation");
  p.rx_gain = detail::read_gain<Reader>(o, "rx_gain", "rx_elevation");
  if (o.has("bandwidth")) p.bandwidth = o.scalar("bandwidth");
  if (o.has("noise")) p.environment = detail::read_named<Reader>(o, "noise", environment_named);
  if (o.has("required_snr")) p.required_snr = o.scalar("required_snr");
  if (o.has("max_hops")) p.max_hops = o.whole("max_hops", 1, MOST_HOPS);
  p.threads = o.threads("threads", 0);
  // The model's options with plasma's own reader: the same checks and words.
  p.model = plasma::read_model_options<Reader>(o);
  if (o.has("geometry")) p.geometry = detail::read_named<Reader>(o, "geometry", geometry_named);
  if (o.has("path")) p.way = detail::read_named<Reader>(o, "path", way_named);
  return q;
}

}  // namespace hf
