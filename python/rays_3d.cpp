// plasma_volume and pellac_3d: the volume of the ionosphere and rays in three
// dimensions through it, read by the MEX entries' readers, the options as
// keywords. The package's wrappers make and take the xarray Datasets.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "call.h"
#include "inputs_3d.h"
#include "rays_3d.h"
#include "trace_3d.h"
#include "volume_inputs.h"

namespace radioprop_python {
namespace {

py::object volume_call(py::args args, py::kwargs kw) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    const plasma::volume_request q = plasma::read_volume_request(arguments(
        std::move(args), std::move(kw), {"lat", "lon", "heights", "month", "hour", "minute", "ssn"}));
    plasma::ionosphere_volume v;
    {
      py::gil_scoped_release free;
      v = plasma::build_volume(q, interrupt.poll());
    }
    const plasma::volume_grid& g = v.grid;
    const std::vector<std::size_t> dims{static_cast<std::size_t>(g.lat.count), static_cast<std::size_t>(g.lon.count),
                                        static_cast<std::size_t>(g.height.count)};
    std::vector<double> nu;
    for (std::int32_t k = 0; k < g.height.count; ++k) nu.push_back(plasma::collision_frequency(v.collisions, g.height.at(k)).nu);
    const plasma::collision_profile& c = v.collisions;
    py::dict out;
    out["lat"] = vector(std::vector<double>(q.lat));
    out["lon"] = vector(std::vector<double>(q.lon));
    out["height"] = vector(std::vector<double>(q.heights));
    out["fp"] = fortran_array(std::move(v.fp), dims);
    out["b_north"] = fortran_array(std::move(v.b_north), dims);
    out["b_east"] = fortran_array(std::move(v.b_east), dims);
    out["b_down"] = fortran_array(std::move(v.b_down), dims);
    out["nu"] = vector(std::move(nu));
    out["collisions"] = vector({c.nu1, c.h1, c.a1, c.nu2, c.h2, c.a2});
    return out;
  }, &interrupt);
}

// The volume's arrays from the dict the wrapper makes of a Dataset, under
// the Dataset's names.
struct volume_dict {
  py::dict d;
  std::vector<double> values(const char* name) const {
    if (!d.contains(name)) fail("input 5 (v) must be a volume of radioprop.plasma_volume: it has no " + label(name));
    const real_array a = real_input(d[name], label(name));
    return std::vector<double>(a.data(), a.data() + a.size());
  }
  std::string label(const char* name) const {
    const std::string n = name;
    return "v." + (n == "lat" ? "latitude" : n == "lon" ? "longitude" : n);
  }
  [[noreturn]] static void fail(const std::string& message) { radioprop_python::fail(message); }
};

py::object rays_call(py::args args, py::kwargs kw) {
  python_interrupt interrupt;
  return guarded([&]() -> py::object {
    if (args.size() != 5) fail("pellac_3d takes 5 inputs: origin, elevation, bearing, f, v");
    if (!py::isinstance<py::dict>(args[4])) fail("input 5 (v) must be a volume of radioprop.plasma_volume");
    const py::dict volume = py::reinterpret_borrow<py::dict>(args[4]);
    const arguments in(std::move(args), std::move(kw), {"origin", "elevation", "bearing", "f", "v"});
    const std::vector<double> origin = in.vector_of(1, "input 1 (origin)");
    if (origin.size() != 2 && origin.size() != 3)
      fail("input 1 (origin) must be [latitude longitude] or [latitude longitude height] in degrees and km");
    const std::vector<double> elevation = in.vector_of(2, "input 2 (elevation)");
    const std::vector<double> bearing = in.vector_of(3, "input 3 (bearing)");
    const std::vector<double> f = in.vector_of(4, "input 4 (f)");
    const pellac::volume_medium medium(pellac::read_volume(volume_dict{volume}));
    const pellac::options_3d opts = pellac::read_options_3d<arguments>(
        in.options(6, {"wave", "max_hops", "points", "point_spacing", "spreading", "tolerance", "threads"}));
    std::vector<pellac::ray_3d> rays;
    {
      py::gil_scoped_release free;
      rays = pellac::trace_fan_3d(origin[0], origin[1], origin.size() == 3 ? origin[2] : 0.0, elevation, bearing,
                                  f, medium, opts, interrupt.poll());
    }
    py::list out;
    for (const pellac::ray_3d& r : rays)
      out.append(py::make_tuple(r.launch.elevation, r.launch.bearing, r.launch.frequency,
                                matrix(pellac::point_table(r.points), r.points.size(), pellac::POINT_COLUMNS),
                                matrix(pellac::hop_table(r.hops), r.hops.size(), pellac::HOP_COLUMNS),
                                pellac::ending_name(r.ending), static_cast<long long>(r.steps)));
    return out;
  }, &interrupt);
}

}  // namespace

void add_rays_3d(py::module_& m) {
  m.def("plasma_volume", &volume_call);
  m.def("pellac_3d", &rays_call);
}

}  // namespace radioprop_python
