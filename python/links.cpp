// pellac_fan and pellac_link: fans of rays and point-to-point modes on the
// Pellac core, read by the MEX entries' readers, with keyword options in
// place of the options struct (the option messages name the keyword).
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
#include "fan_inputs.h"
#include "links.h"

namespace radioprop_python {
namespace {

// Two entry points share one pattern: read the request with the GIL held, compute without it, then
// build tuples and arrays once it is held again. A fan gives a list with one tuple per ray, a link
// a pair of the mode list and the MUF column. Point vectors are moved out of the results, so both
// loops walk them by non-const reference and use each vector once.
py::array column(std::vector<double>&& v) { return vector(std::move(v)); }

py::object fan_call(py::args args, py::kwargs kw) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    const pellac::fan_request q = pellac::read_fan_request(
        arguments(std::move(args), std::move(kw), {"hs", "elev", "f", "dh", "dr", "grid"}));
    std::vector<pellac::fan_ray> rays;
    {
      py::gil_scoped_release free;
      rays = pellac::trace_fan(q.start_height, q.elevations, q.frequencies, q.grid, q.options, interrupt.poll());
    }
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

py::object link_call(py::args args, py::kwargs kw) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    // The MUF is the second output of the MEX function, a keyword here.
    bool muf = true;
    if (kw.contains("muf")) {
      py::dict just;
      just["muf"] = kw["muf"];
      muf = keyword_options(just, {"muf"}).flag("muf");
      PyDict_DelItemString(kw.ptr(), "muf");
    }
    pellac::link_request q = pellac::read_link_request(
        arguments(std::move(args), std::move(kw), {"hs", "D", "f", "dh", "dr", "grid"}));
    q.options.muf = muf;

    pellac::link_result result;
    {
      py::gil_scoped_release free;
      result = pellac::find_link_modes(q.start_height, q.distance, q.frequencies, q.grid, q.options,
                                       interrupt.poll());
    }
    py::list modes;
    for (pellac::link_mode& m : result.modes)
      modes.append(py::make_tuple(m.frequency, m.hops, m.elevation, m.group_path, m.phase_path,
                                  m.loss, m.apex, pellac::branch_name(m.ray),
                                  column(std::move(m.ground_range)), column(std::move(m.height))));
    // Each hop count's MUF per layer, beside the MUF of all layers.
    std::vector<double> muf_e, muf_f;
    for (const pellac::hop_muf& h : result.mufs) {
      muf_e.push_back(h.e.frequency);
      muf_f.push_back(h.f.frequency);
    }
    return py::make_tuple(modes, column(std::move(result.muf)), column(std::move(muf_e)),
                          column(std::move(muf_f)));
  }, &interrupt);
}

}  // namespace

void add_links(py::module_& m) {
  m.def("pellac_fan", &fan_call);
  m.def("pellac_link", &link_call);
}

}  // namespace radioprop_python
