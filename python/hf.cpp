// hf_predict on the C++ core: inputs read by the MEX entry's reader, keyword
// options in place of the options struct (the messages name the keyword).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "call.h"
#include "hf.h"
#include "output_columns.h"
#include "predict_inputs.h"
#include "run_tasks.h"
#include "option_error.h"
#include "work_pool.h"

namespace radioprop_python {
namespace {

using hf::FREQUENCY_OUTPUTS;
using hf::HOP_OUTPUTS;
using hf::MUF_RAY_OUTPUTS;
using hf::PREDICTION_VALUES;

// Turns a Python call into a prediction request, runs the core on it and hands the result back as
// nested dicts of arrays. Work on Python objects is kept before and after the block that gives up
// the GIL; inside it only C++ values are touched. Per-frequency columns come from columns_of,
// while per-mode columns are filled in one pass over p.modes, so index i means the same mode in
// each entry of the "modes" dict. Vectors are moved into their arrays, which makes each a one-time
// source.
py::array column(std::vector<double>&& v) { return vector(std::move(v)); }

// The Python parameters by position.
std::vector<std::string> parameter_names() { return {"tx", "rx", "month", "hour", "ssn", "f"}; }

py::object predict_call(py::args args, const py::kwargs& kw) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    const hf::predict_request q = hf::read_predict_request(arguments(std::move(args), kw, parameter_names()));

    hf::prediction p;
    {
      py::gil_scoped_release free;
      p = hf::hf_predict(q.tx, q.rx, q.month, q.hour, q.ssn, q.frequencies, q.options, interrupt.poll());
    }

    hf::frequency_columns c = hf::columns_of(p);
    hf::muf_ray_columns r = hf::muf_rays_of(p);
    const std::size_t nm = p.modes.size();
    std::vector<double> m_f(nm), m_hops(nm), m_above(nm), m_launch(nm), m_arrival(nm), m_group(nm), m_apex(nm),
        m_muf(nm), l_fs(nm), l_abs(nm), l_muf(nm), l_g(nm), l_h(nm), l_z(nm), l_b(nm), m_field(nm), m_power(nm),
        m_probability(nm);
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
      m_probability[i] = m.probability;
      layers.append(m.layer == hf::layer_class::e ? "E" : "F");
      std::vector<double> points(2 * m.crossings.size());
      for (std::size_t k = 0; k < m.crossings.size(); ++k) {
        points[2 * k] = m.crossings[k].lat;
        points[2 * k + 1] = m.crossings[k].lon;
      }
      crossings.append(column(std::move(points)));
    }
    py::dict out;
    for (const hf::prediction_value& v : PREDICTION_VALUES) out[v.key] = p.*v.member;
    out["frequency"] = column(std::move(c.frequency));
    for (const hf::frequency_output& o : FREQUENCY_OUTPUTS) out[o.key] = column(std::move(c.*o.member));
    for (const hf::hop_output& o : HOP_OUTPUTS) out[o.key] = column(std::move(p.*o.member));
    for (const hf::muf_ray_output& o : MUF_RAY_OUTPUTS) out[o.key] = column(std::move(r.*o.member));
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
    modes["probability"] = column(std::move(m_probability));
    out["modes"] = modes;
    return out;
  }, &interrupt);
}

// Point p's values of each frequency as row p of an n x nf array.
struct point_rows {
  std::size_t nf;
  std::vector<double> values;
  point_rows(std::size_t n, std::size_t nf_) : nf(nf_), values(n * nf_, NAN) {}
  void set(std::size_t p, const std::vector<double>& v) {
    std::copy_n(v.begin(), std::min(v.size(), nf), values.begin() + static_cast<std::ptrdiff_t>(p * nf));
  }
  // C order for Python: a column-major nf x n array seen transposed.
  py::object array() { const std::size_t n = values.size() / std::max<std::size_t>(nf, 1);
                       return matrix(std::move(values), nf, n).attr("T"); }
};

// hf_predict at many points (tx[i], rx[i], month[i], hour[i], ssn[i]) over
// the same frequencies and options, one point per task on the thread pool
// (each point's own work on one thread: the values of a call with threads=1,
// whatever the count). Every point is read first, so that bad input fails
// before any work, its message after labels[i]. A point whose prediction
// fails keeps NaN and its message in "errors" (None where it succeeded).
py::object predict_points_call(py::sequence tx, py::sequence rx, py::sequence month, py::sequence hour,
                               py::sequence ssn, py::object f, py::sequence labels, const py::kwargs& kw) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    const std::size_t n = py::len(tx);
    if (py::len(rx) != n || py::len(month) != n || py::len(hour) != n || py::len(ssn) != n || py::len(labels) != n)
      throw std::logic_error("hf_predict points: inputs of different lengths");
    std::vector<hf::predict_request> q;
    q.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      py::args point = py::make_tuple(tx[i], rx[i], month[i], hour[i], ssn[i], f);
      try {
        q.push_back(hf::read_predict_request(arguments(std::move(point), kw, parameter_names())));
      } catch (const input_error& e) {
        fail(labels[i].cast<std::string>() + ": " + e.message);
      } catch (const std::invalid_argument& e) {
        fail(labels[i].cast<std::string>() + ": " + e.what());
      }
    }
    const unsigned threads = q.empty() ? 1u : q.front().options.threads;
    for (hf::predict_request& r : q) r.options.threads = 1;

    std::vector<hf::prediction> results(n);
    std::vector<std::string> errors(n);
    {
      py::gil_scoped_release free;
      radioprop::work_pool pool(static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(n, 1))));
      radioprop::run_tasks(pool, n, interrupt.poll(), [&](std::size_t i, const radioprop::interrupt_poll& mine) {
        const hf::predict_request& r = q[i];
        try {
          results[i] = hf::hf_predict(r.tx, r.rx, r.month, r.hour, r.ssn, r.frequencies, r.options, mine);
        } catch (const radioprop::option_error& e) {
          errors[i] = e.spelled("");
        } catch (const std::invalid_argument& e) {
          errors[i] = e.what();
        }
      });
    }

    const std::size_t nf = q.empty() ? 0 : q.front().frequencies.size();
    const std::size_t nh = q.empty() ? 0 : static_cast<std::size_t>(q.front().options.max_hops);
    std::vector<point_rows> per_frequency(std::size(FREQUENCY_OUTPUTS), point_rows(n, nf));
    std::vector<point_rows> per_hop(std::size(HOP_OUTPUTS), point_rows(n, nh));
    std::vector<point_rows> per_muf_ray(std::size(MUF_RAY_OUTPUTS), point_rows(n, nh));
    std::vector<std::vector<double>> per_point(std::size(PREDICTION_VALUES), std::vector<double>(n, NAN));
    std::vector<double> frequency;
    py::list messages;
    for (std::size_t i = 0; i < n; ++i) {
      if (!errors[i].empty()) {
        messages.append(labels[i].cast<std::string>() + ": " + errors[i]);
        continue;
      }
      messages.append(py::none());
      const hf::prediction& p = results[i];
      const hf::frequency_columns c = hf::columns_of(p);
      if (frequency.empty()) frequency = c.frequency;
      for (std::size_t k = 0; k < std::size(FREQUENCY_OUTPUTS); ++k)
        per_frequency[k].set(i, c.*FREQUENCY_OUTPUTS[k].member);
      for (std::size_t k = 0; k < std::size(HOP_OUTPUTS); ++k) per_hop[k].set(i, p.*HOP_OUTPUTS[k].member);
      const hf::muf_ray_columns r = hf::muf_rays_of(p);
      for (std::size_t k = 0; k < std::size(MUF_RAY_OUTPUTS); ++k)
        per_muf_ray[k].set(i, r.*MUF_RAY_OUTPUTS[k].member);
      for (std::size_t k = 0; k < std::size(PREDICTION_VALUES); ++k)
        per_point[k][i] = p.*PREDICTION_VALUES[k].member;
    }
    py::dict out;
    for (std::size_t k = 0; k < std::size(FREQUENCY_OUTPUTS); ++k)
      out[FREQUENCY_OUTPUTS[k].key] = per_frequency[k].array();
    for (std::size_t k = 0; k < std::size(HOP_OUTPUTS); ++k) out[HOP_OUTPUTS[k].key] = per_hop[k].array();
    for (std::size_t k = 0; k < std::size(MUF_RAY_OUTPUTS); ++k)
      out[MUF_RAY_OUTPUTS[k].key] = per_muf_ray[k].array();
    for (std::size_t k = 0; k < std::size(PREDICTION_VALUES); ++k)
      out[PREDICTION_VALUES[k].key] = column(std::move(per_point[k]));
    out["frequency"] = column(std::move(frequency));  // empty when every point failed
    out["errors"] = messages;
    return out;
  }, &interrupt);
}

}  // namespace

// The checks of hf_predict's reader and of the core, without the work: for
// a sweep to make before it starts its cluster. The core checks every input
// before it first asks its poll, and a poll that always asks to stop ends it
// there.
void predict_check(py::args args, const py::kwargs& kw) {
  guarded([&] {
    hf::predict_request q = hf::read_predict_request(arguments(std::move(args), kw, parameter_names()));
    q.options.threads = 1;
    const radioprop::interrupt_poll stop_now([](void*) { return true; }, nullptr);
    try {
      (void)hf::hf_predict(q.tx, q.rx, q.month, q.hour, q.ssn, q.frequencies, q.options, stop_now);
    } catch (const radioprop::interrupted&) {
    }
  });
}

// The keys of the points call's outputs by their extent: per frequency, per
// hop count, per point (besides "frequency" and "errors").
py::dict predict_outputs() {
  auto keys = [](const auto& table, py::list into) {
    for (const auto& o : table) into.append(o.key);
    return into;
  };
  py::dict out;
  out["frequency"] = keys(FREQUENCY_OUTPUTS, py::list());
  out["hops"] = keys(MUF_RAY_OUTPUTS, keys(HOP_OUTPUTS, py::list()));
  out["point"] = keys(PREDICTION_VALUES, py::list());
  return out;
}

void add_hf(py::module_& m) {
  m.def("hf_predict_outputs", &predict_outputs);
  m.def("hf_predict", &predict_call);
  m.def("hf_predict_check", &predict_check);
  m.def("hf_predict_points", &predict_points_call);
}

}  // namespace radioprop_python
