// hf_predict on the C++ core: inputs read by the MEX entry's reader, keyword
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
#include "predict_inputs.h"

namespace radioprop_python {
namespace {

py::array column(std::vector<double>&& v) { return vector(std::move(v)); }

py::object predict_call(py::args args, const py::kwargs& kw) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    const hf::predict_request q = hf::read_predict_request(arguments(std::move(args), kw));

    hf::prediction p;
    {
      py::gil_scoped_release free;
      p = hf::hf_predict(q.tx, q.rx, q.month, q.hour, q.ssn, q.frequencies, q.options, interrupt.poll());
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
    out["field_upper"] = column(std::move(c.field_upper));
    out["field_lower"] = column(std::move(c.field_lower));
    out["snr_upper"] = column(std::move(c.snr_upper));
    out["snr_lower"] = column(std::move(c.snr_lower));
    out["probability"] = column(std::move(c.probability));
    out["reliability"] = column(std::move(c.reliability));
    out["basic_muf"] = p.basic_muf;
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
