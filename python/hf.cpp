// hf_predict on the C++ core: inputs read like the MEX entry's, keyword
// options in place of the options struct (the messages name the keyword).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "call.h"
#include "hf.h"
#include "option_names.h"
#include "predict.h"

namespace radioprop_python {
namespace {

hf::geo_point point_input(const arguments& a, int k, const std::string& name) {
  const std::vector<double> v = a.vector_of(k, name);
  if (v.size() != 2) fail(name + " must be [latitude longitude] in degrees");
  return {v[0], v[1]};
}

hf::gain_pattern gain_of(const py::object& gain, const py::object& elevation, const std::string& name) {
  hf::gain_pattern g;
  if (!gain.is_none()) g.gain = option_vector(gain, name);
  if (!elevation.is_none()) g.elevation = option_vector(elevation, name + "_elevation");
  return g;
}

std::string text_of(const py::object& value, const std::string& name) {
  if (!py::isinstance<py::str>(value)) fail(name + " must be a string");
  return value.cast<std::string>();
}

// The core names options as fields of the MEX options struct.
std::string keyword_message(std::string m) {
  for (std::size_t p; (p = m.find("opts.")) != std::string::npos;) m.erase(p, 5);
  return m;
}

py::array column(std::vector<double>&& v) { return vector(std::move(v)); }

py::object predict_call(py::args args, const py::kwargs& kw) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    const arguments a(std::move(args));
    const hf::geo_point tx = point_input(a, 1, "input 1 (tx)");
    const hf::geo_point rx = point_input(a, 2, "input 2 (rx)");
    const double month = a.single(3, "input 3 (month)");
    if (!(month >= 1.0 && month <= 12.0 && month == static_cast<int>(month)))
      fail("input 3 (month) must be a whole number in 1..12");
    const double hour = a.single(4, "input 4 (hour)");
    const double ssn = a.single(5, "input 5 (ssn)");
    const std::vector<double> f = a.vector_of(6, "input 6 (f)");

    static const char* const known[] = {"power", "tx_gain", "tx_elevation", "rx_gain", "rx_elevation",
                                        "bandwidth", "noise", "required_snr", "max_hops", "threads",
                                        "foF2_maps", "field", "year", "profile", "geometry"};
    auto option = [&](const char* name) -> py::object {
      return kw.contains(name) ? py::reinterpret_borrow<py::object>(kw[name]) : py::object(py::none());
    };
    for (auto item : kw) {
      const std::string k = py::str(item.first);
      bool ok = false;
      for (const char* n : known) ok = ok || k == n;
      if (!ok) fail("unknown keyword '" + k + "'");
    }
    hf::predict_options o;
    try {
      if (!option("power").is_none()) o.power = option_scalar(option("power"), "power");
      o.tx_gain = gain_of(option("tx_gain"), option("tx_elevation"), "tx_gain");
      o.rx_gain = gain_of(option("rx_gain"), option("rx_elevation"), "rx_gain");
      if (!option("bandwidth").is_none()) o.bandwidth = option_scalar(option("bandwidth"), "bandwidth");
      if (!option("noise").is_none()) o.environment = hf::environment_named(text_of(option("noise"), "noise"), "noise");
      if (!option("required_snr").is_none())
        o.required_snr = option_scalar(option("required_snr"), "required_snr");
      if (!option("max_hops").is_none()) o.max_hops = whole_option(option("max_hops"), "max_hops", 1, hf::MOST_HOPS);
      o.threads = thread_option(option("threads"));
      if (!option("foF2_maps").is_none())
        o.model.foF2_maps = hf::foF2_maps_named(text_of(option("foF2_maps"), "foF2_maps"), "foF2_maps");
      if (!option("field").is_none()) o.model.field = hf::field_named(text_of(option("field"), "field"), "field");
      if (!option("year").is_none()) o.model.year = option_scalar(option("year"), "year");
      if (!option("profile").is_none())
        o.model.profile = hf::profile_named(text_of(option("profile"), "profile"), "profile");
      if (!option("geometry").is_none())
        o.geometry = hf::geometry_named(text_of(option("geometry"), "geometry"), "geometry");
    } catch (const std::invalid_argument& e) {
      fail(e.what());
    }

    hf::prediction p;
    {
      std::string message;
      {
        py::gil_scoped_release free;
        try {
          p = hf::hf_predict(tx, rx, static_cast<int>(month), hour, ssn, f, o, interrupt.poll());
        } catch (const std::invalid_argument& e) {
          message = keyword_message(e.what());
        }
      }
      if (!message.empty()) fail(message);
    }

    hf::frequency_columns c = hf::columns_of(p);
    const std::size_t nm = p.modes.size();
    std::vector<double> m_f(nm), m_hops(nm), m_above(nm), m_launch(nm), m_arrival(nm), m_group(nm), m_apex(nm),
        m_muf(nm), l_fs(nm), l_abs(nm), l_muf(nm), l_g(nm), l_h(nm), l_z(nm), l_b(nm), m_field(nm), m_power(nm);
    py::list layers, crossings;
    for (std::size_t i = 0; i < nm; ++i) {
      const hf::predicted_mode& m = p.modes[i];
      m_f[i] = m.frequency;
      m_hops[i] = m.hops;
      m_above[i] = m.above_muf ? 1.0 : 0.0;
      m_launch[i] = m.launch_elevation;
      m_arrival[i] = m.arrival_elevation;
      m_group[i] = m.group_path;
      m_apex[i] = m.apex;
      m_muf[i] = m.muf;
      l_fs[i] = m.losses.free_space;
      l_abs[i] = m.losses.absorption;
      l_muf[i] = m.losses.above_muf;
      l_g[i] = m.losses.ground;
      l_h[i] = m.losses.auroral;
      l_z[i] = m.losses.other;
      l_b[i] = m.losses.basic;
      m_field[i] = m.field;
      m_power[i] = m.power;
      layers.append(m.layer == hf::layer_class::e ? "E" : "F");
      std::vector<double> points(2 * m.crossings.size());
      for (std::size_t k = 0; k < m.crossings.size(); ++k) {
        points[2 * k] = m.crossings[k].lat;
        points[2 * k + 1] = m.crossings[k].lon;
      }
      crossings.append(column(std::move(points)));
    }
    py::dict out;
    out["distance"] = p.distance;
    out["frequency"] = column(std::move(c.frequency));
    out["field"] = column(std::move(c.field));
    out["power"] = column(std::move(c.power));
    out["snr"] = column(std::move(c.snr));
    out["noise_atmospheric"] = column(std::move(c.atmospheric));
    out["noise_man_made"] = column(std::move(c.man_made));
    out["noise_galactic"] = column(std::move(c.galactic));
    out["noise_total"] = column(std::move(c.noise_total));
    out["noise_power"] = column(std::move(c.noise_power));
    out["mode_count"] = column(std::move(c.modes));
    out["muf"] = p.muf;
    out["luf"] = p.luf;
    out["muf_f"] = column(std::move(p.muf_f));
    out["muf_e"] = column(std::move(p.muf_e));
    py::dict modes;
    modes["frequency"] = column(std::move(m_f));
    modes["hops"] = column(std::move(m_hops));
    modes["layer"] = layers;
    modes["above_muf"] = column(std::move(m_above));
    modes["launch_elevation"] = column(std::move(m_launch));
    modes["arrival_elevation"] = column(std::move(m_arrival));
    modes["group_path"] = column(std::move(m_group));
    modes["apex"] = column(std::move(m_apex));
    modes["muf"] = column(std::move(m_muf));
    modes["crossings"] = crossings;
    modes["loss_free_space"] = column(std::move(l_fs));
    modes["loss_absorption"] = column(std::move(l_abs));
    modes["loss_above_muf"] = column(std::move(l_muf));
    modes["loss_ground"] = column(std::move(l_g));
    modes["loss_auroral"] = column(std::move(l_h));
    modes["loss_other"] = column(std::move(l_z));
    modes["basic_loss"] = column(std::move(l_b));
    modes["field"] = column(std::move(m_field));
    modes["power"] = column(std::move(m_power));
    out["modes"] = modes;
    return out;
  }, &interrupt);
}

}  // namespace

void add_hf(py::module_& m) { m.def("hf_predict", &predict_call); }

}  // namespace radioprop_python
