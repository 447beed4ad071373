// pellac_fan and pellac_link: fans of rays and point-to-point modes on the
// Pellac core, read like their MEX entries, with keyword options in place of
// the options struct (the option messages name the keyword).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "call.h"
#include "fan.h"
#include "link.h"
#include "ray_inputs.h"
#include "links.h"

namespace radioprop_python {
namespace {

double step_input(const arguments& a, int k, const std::string& name) {
  return pellac::checked_step<arguments>(a.single(k, name), name);
}

pellac::density_grid grid_input(const arguments& a, int k, const std::string& name, double dh,
                                double dr) {
  arguments::matrix_values m = a.matrix(k, name);
  return pellac::checked_grid<arguments>(std::move(m.values), m.rows, m.cols, name, dh, dr);
}

pellac::fan_options fan_options_of(const std::string& mode, const py::object& threads,
                                   const py::object& max_hops, bool points) {
  pellac::fan_options f;
  f.mode = pellac::checked_mode<arguments>(mode, "mode");
  f.threads = thread_option(threads);
  f.max_hops = whole_option(max_hops, "max_hops", 1, pellac::MAX_HOPS);
  f.points = points;
  return f;
}

// The core's messages name options as fields of the MEX options struct.
template <class Body>
auto keyword_messages(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::invalid_argument& e) {
    std::string m = e.what();
    for (std::size_t p; (p = m.find("opts.")) != std::string::npos;) m.erase(p, 5);
    fail(m);
  }
}

py::array column(std::vector<double>&& v) { return vector(std::move(v)); }

py::object fan_call(py::args args, const std::string& mode, const py::object& threads,
                    const py::object& max_hops, bool points) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    const arguments a(std::move(args));
    const double hs = a.single(1, "input 1 (hs)");
    const std::vector<double> elev = a.vector_of(2, "input 2 (elev)");
    const std::vector<double> f = a.vector_of(3, "input 3 (f)");
    const double dh = step_input(a, 4, "input 4 (dh)");
    const double dr = step_input(a, 5, "input 5 (dr)");
    const pellac::density_grid grid = grid_input(a, 6, "input 6 (grid)", dh, dr);
    const pellac::fan_options options = fan_options_of(mode, threads, max_hops, points);
    std::vector<pellac::fan_ray> rays;
    keyword_messages([&] {
      py::gil_scoped_release free;
      rays = pellac::trace_fan(hs, elev, f, grid, options, interrupt.poll());
      return 0;
    });
    py::list out;
    for (pellac::fan_ray& r : rays) {
      std::vector<double> hops(r.hops.size() * 6);
      const std::size_t n = r.hops.size();
      for (std::size_t i = 0; i < n; ++i) {
        const pellac::hop_record& h = r.hops[i];
        const double row[6] = {h.ground_range, h.group_path, h.phase_path,
                               h.loss,         h.apex_height, h.apex_range};
        for (std::size_t c = 0; c < 6; ++c) hops[c * n + i] = row[c];
      }
      out.append(py::make_tuple(r.elevation, r.frequency, column(std::move(r.points.group_path)),
                                column(std::move(r.points.phase_path)),
                                column(std::move(r.points.loss)),
                                column(std::move(r.points.ground_range)),
                                column(std::move(r.points.height)), matrix(std::move(hops), n, 6),
                                pellac::ending_name(r.ending)));
    }
    return out;
  }, &interrupt);
}

py::object link_call(py::args args, const std::string& mode, const py::object& threads,
                     const py::object& max_hops, bool points, const py::object& hops,
                     const py::object& elevations, const py::object& tolerance, bool muf) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    const arguments a(std::move(args));
    const double hs = a.single(1, "input 1 (hs)");
    const double distance = a.single(2, "input 2 (D)");
    const std::vector<double> f = a.vector_of(3, "input 3 (f)");
    const double dh = step_input(a, 4, "input 4 (dh)");
    const double dr = step_input(a, 5, "input 5 (dr)");
    const pellac::density_grid grid = grid_input(a, 6, "input 6 (grid)", dh, dr);
    pellac::link_options options;
    options.fan = fan_options_of(mode, threads, max_hops, points);
    if (!hops.is_none()) options.hops = pellac::checked_hops<arguments>(option_vector(hops, "hops"), "hops");
    if (!elevations.is_none()) options.elevations = option_vector(elevations, "elevations");
    if (!tolerance.is_none()) options.tolerance = option_scalar(tolerance, "tolerance");
    options.muf = muf;

    pellac::link_result result;
    keyword_messages([&] {
      py::gil_scoped_release free;
      result = pellac::find_link_modes(hs, distance, f, grid, options, interrupt.poll());
      return 0;
    });
    py::list modes;
    for (pellac::link_mode& m : result.modes)
      modes.append(py::make_tuple(m.frequency, m.hops, m.elevation, m.group_path, m.phase_path,
                                  m.loss, m.apex, pellac::branch_name(m.ray),
                                  column(std::move(m.ground_range)), column(std::move(m.height))));
    return py::make_tuple(modes, column(std::move(result.muf)));
  }, &interrupt);
}

}  // namespace

void add_links(py::module_& m) {
  m.def("pellac_fan", &fan_call, py::arg("mode"), py::arg("threads"), py::arg("max_hops"),
        py::arg("points"));
  m.def("pellac_link", &link_call, py::arg("mode"), py::arg("threads"), py::arg("max_hops"),
        py::arg("points"), py::arg("hops"), py::arg("elevations"), py::arg("tolerance"),
        py::arg("muf"));
}

}  // namespace radioprop_python
