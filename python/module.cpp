// The extension module radioprop._radioprop: plasma, pellac and zorvan on
// the C++ cores, read like the MEX entries, computed with the GIL released.
// The Python wrappers in radioprop/__init__.py fix the argument counts and
// carry the documentation.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "call.h"
#include "driver.h"
#include "environment.h"
#include "out_of_memory.h"
#include "links.h"
#include "hf.h"
#include "pellac_inputs.h"
#include "plasma_inputs.h"
#include "rays_3d.h"
#include "threads.h"
#include "zorvan_inputs.h"

namespace radioprop_python {
namespace {

// ---- plasma ---------------------------------------------------------------

// The grid as the core fills it: nh x nr doubles, column-major.
std::vector<double> plasma_values(const plasma::grid_request& q,
                                  const radioprop::interrupt_poll& interrupt = {}) {
  const std::size_t rows = static_cast<std::size_t>(std::max(q.nh, 0));
  const std::size_t cols = static_cast<std::size_t>(std::max(q.nr, 0));
  std::vector<double> grid;
  try {
    grid.resize(std::max<std::size_t>(rows * cols, 1));
  } catch (const std::exception&) {  // bad_alloc, or length_error beyond max_size
    throw radioprop::out_of_memory("out of memory: the grid needs " + std::to_string(rows) + " x " +
                                   std::to_string(cols) + " values" +
                                   radioprop::about_gigabytes(8.0 * static_cast<double>(rows) *
                                                              static_cast<double>(cols)));
  }
  auto ws = std::make_unique<plasma::profile_workspace>();
  plasma::fill_plasma_grid(q, grid.data(), *ws, interrupt);
  grid.resize(rows * cols);
  return grid;
}

py::object plasma_call(py::args args, py::kwargs kw) {
  python_interrupt interrupt;
  return guarded([&] {
    const arguments in(std::move(args), std::move(kw),
                       {"lon0", "lat0", "azimuth", "ssn", "month", "hour", "minute", "dh", "dr", "nr", "nh"});
    plasma::grid_request q = plasma::read_grid_request(in);
    q.options = plasma::read_model_options(in);
    std::vector<double> grid;
    {
      py::gil_scoped_release free;
      grid = plasma_values(q, interrupt.poll());
    }
    return matrix(std::move(grid), static_cast<std::size_t>(std::max(q.nh, 0)),
                  static_cast<std::size_t>(std::max(q.nr, 0)));
  }, &interrupt);
}

// ---- pellac ---------------------------------------------------------------

py::object pellac_call(py::args args) {
  python_interrupt interrupt;
  return guarded([&] {
    pellac::trace_request r = pellac::read_trace_request(
        arguments(std::move(args), py::dict(), {"hs", "elev", "f", "dh", "dr", "nr", "nh", "grid"}));
    pellac::ray_points ray;
    {
      py::gil_scoped_release free;
      ray = pellac::trace_request_ray(std::move(r), interrupt.poll());
    }
    return py::make_tuple(static_cast<long>(ray.point_count), vector(std::move(ray.group_path)),
                          vector(std::move(ray.phase_path)), vector(std::move(ray.loss)),
                          vector(std::move(ray.ground_range)), vector(std::move(ray.height)));
  }, &interrupt);
}

// ---- zorvan ---------------------------------------------------------------

// The arguments, with the dimensions of an input (a 1-D array is one row).
struct zorvan_arguments : arguments {
  using arguments::arguments;
  matrix_values shape(int k) const { return matrix(k, "input " + std::to_string(k)); }
};

py::object zorvan_call(py::args args, py::object threads) {
  python_interrupt interrupt;
  return guarded([&] {
    // No count: the march's own default, which stops short of every core.
    const unsigned count = threads.is_none() ? zorvan::default_march_threads() : thread_option(threads);
    const zorvan::inputs in = zorvan::read_inputs(zorvan_arguments(
        std::move(args), py::dict(),
        {"ht", "pol", "f", "m", "terrain", "k", "levh", "levm", "xmax", "zmax", "nr", "nc"}));
    std::vector<double> grid;
    {
      py::gil_scoped_release free;
      const zorvan::environment env = zorvan::checked_environment<arguments>(in);
      grid = zorvan::loss_grid_driver(in, env, interrupt.poll(), count);
    }
    return matrix(std::move(grid), static_cast<std::size_t>(in.range_count),
                  static_cast<std::size_t>(in.height_count));
  }, &interrupt);
}

// ---- the cores alone, for the call-overhead benchmark -----------------------

// Best wall time in seconds of `repeats` runs of work().
template <class Work>
double best_seconds(int repeats, Work&& work) {
  double best = INFINITY;
  for (int i = 0; i < std::max(repeats, 1); ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    best = std::min(best, dt.count());
  }
  return best;
}

double plasma_core_seconds(py::args args, int repeats) {
  const plasma::grid_request q = guarded([&] { return plasma::read_grid_request(arguments(std::move(args))); });
  py::gil_scoped_release free;
  return best_seconds(repeats, [&] { volatile double v = plasma_values(q).front(); (void)v; });
}

double pellac_core_seconds(py::args args, int repeats) {
  const pellac::trace_request r = guarded([&] { return pellac::read_trace_request(arguments(std::move(args))); });
  py::gil_scoped_release free;
  return best_seconds(repeats, [&] {
    pellac::trace_request copy = r;  // the entry copies the grid out of its input as well
    volatile std::int32_t k = pellac::trace_request_ray(std::move(copy)).point_count;
    (void)k;
  });
}

}  // namespace
}  // namespace radioprop_python

PYBIND11_MODULE(_radioprop, m) {
  namespace rp = radioprop_python;
  namespace py = pybind11;
  m.doc() = "C++ cores of radioprop; use the functions of the radioprop package.";
  rp::remember_main_thread();
  m.def("plasma", &rp::plasma_call);
  m.def("pellac", &rp::pellac_call);
  m.def("zorvan", &rp::zorvan_call, py::arg("threads") = py::none());
  rp::add_links(m);
  rp::add_hf(m);  // hf_predict
  rp::add_rays_3d(m);  // plasma_volume, pellac_3d
  // The default thread count, RADIOPROP_THREADS checked as the cores check it.
  m.def("_default_threads", [] { return rp::guarded([] { return radioprop::thread_count(); }); });
  m.def("_plasma_core_seconds", &rp::plasma_core_seconds, py::arg("repeats"));
  m.def("_pellac_core_seconds", &rp::pellac_core_seconds, py::arg("repeats"));
}
