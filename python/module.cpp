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
#include "constants.h"
#include "driver.h"
#include "environment.h"
#include "interpolate_plasma.h"
#include "out_of_memory.h"
#include "links.h"
#include "plasma_grid.h"
#include "trace_ray.h"

namespace radioprop_python {
namespace {

constexpr double ACTIVITY_INDEX = 3.0;  // plasma: fixed, the caller cannot set it
constexpr double BASE_HEIGHT_KM = 0.0;  // row 1 of every plasma grid lies on the ground

// ---- plasma ---------------------------------------------------------------

plasma::grid_request read_plasma(const arguments& a) {
  plasma::grid_request q;
  // Positions and steps that are not numbers would give a grid of NaN.
  q.lon0 = a.finite(1, "lon0", "degrees");
  q.lat0 = a.finite(2, "lat0", "degrees");
  if (q.lat0 < -90.0 || q.lat0 > 90.0) fail("input 2 (lat0) must lie between -90 and 90 degrees");
  q.az = a.finite(3, "az", "degrees");
  q.r = a.finite(4, "R", nullptr);
  q.month = a.integer(5);
  q.hour = a.integer(6);
  q.minute = a.integer(7);
  q.dh = a.finite(8, "dh", "km");
  q.dr = a.finite(9, "dr", "km");
  q.nr = a.integer(10);
  q.nh = a.integer(11);
  q.k = ACTIVITY_INDEX;
  q.h0 = BASE_HEIGHT_KM;
  // The month selects a month of the map tables; the profile holds 2001 heights.
  if (q.month < 1 || q.month > plasma::MAP_MONTHS) fail("input 5 (month) must be between 1 and 12");
  if (q.nh > plasma::MAX_PROFILE_POINTS)
    fail("input 11 (nh) must not exceed " + std::to_string(plasma::MAX_PROFILE_POINTS));
  return q;
}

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

py::object plasma_call(py::args args) {
  python_interrupt interrupt;
  return guarded([&] {
    const plasma::grid_request q = read_plasma(arguments(std::move(args)));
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

struct pellac_request {
  double start_height, elevation, frequency;
  pellac::grid_geometry geometry;
  std::vector<double> grid;
};

pellac_request read_pellac(const arguments& a) {
  pellac_request r;
  // A start or direction that is not a number gives no ray at all. The
  // frequency is not checked: f = 0 traces a ray of NaN values.
  r.start_height = a.finite(1, "hs", "km");
  r.elevation = a.finite(2, "elev", "degrees");
  r.frequency = a.scalar(3);
  // Grid steps divide the height and range into row and column fractions.
  const double dh = a.positive(4, "dh", "km");
  const double dr = a.positive(5, "dr", "km");
  // The interpolation stencil is six rows by four columns.
  const std::int32_t nr = a.integer(6);
  if (nr < pellac::MIN_GRID_COLUMNS) fail("input 6 (nr) must be at least 4");
  const std::int32_t nh = a.integer(7);
  if (nh < pellac::MIN_GRID_ROWS) fail("input 7 (nh) must be at least 6");
  // Both counts are positive 32-bit values: their product fits a size_t.
  const std::size_t count = static_cast<std::size_t>(nh) * static_cast<std::size_t>(nr);
  r.grid = a.values(8, count, "nh*nr");
  r.geometry = pellac::grid_geometry{BASE_HEIGHT_KM, dh, dr, nr, nh};
  return r;
}

pellac::ray_points pellac_trace(pellac_request r, const radioprop::interrupt_poll& interrupt = {}) {
  const double range_limit = static_cast<double>(r.geometry.nr - 1) * r.geometry.dr;
  const pellac::density_grid grid(std::move(r.grid), r.geometry);
  return pellac::trace_ray(r.start_height, r.elevation, r.frequency, pellac::TRACE_TOLERANCE,
                           range_limit, pellac::ANGLE_STEP, grid, interrupt);
}

py::object pellac_call(py::args args) {
  python_interrupt interrupt;
  return guarded([&] {
    pellac_request r = read_pellac(arguments(std::move(args)));
    pellac::ray_points ray;
    {
      py::gil_scoped_release free;
      ray = pellac_trace(std::move(r), interrupt.poll());
    }
    return py::make_tuple(static_cast<long>(ray.point_count), vector(std::move(ray.group_path)),
                          vector(std::move(ray.phase_path)), vector(std::move(ray.loss)),
                          vector(std::move(ray.ground_range)), vector(std::move(ray.height)));
  }, &interrupt);
}

// ---- zorvan ---------------------------------------------------------------

zorvan::inputs read_zorvan(const arguments& a) {
  zorvan::inputs in;
  // Values that are not numbers, or a frequency, range or height at or below
  // zero, would give a grid of NaN or a march without end.
  in.tx_height = a.finite(1, "ht", "metres");
  in.polarisation = a.integer(2);
  in.frequency_mhz = a.positive(3, "f", "MHz");
  in.terrain_count = a.integer(4);
  if (in.terrain_count >= 1)
    in.terrain = a.values(5, std::size_t{5} * static_cast<std::size_t>(in.terrain_count), "5*M");
  if (const std::string problem = zorvan::check_terrain(in); !problem.empty()) fail(problem);

  in.level_count = a.integer(6);
  if (in.level_count >= 1) {
    const std::size_t k = static_cast<std::size_t>(in.level_count);
    in.level_heights = a.values(7, k, "K");
    in.level_values = a.values(8, k, "K");
  }
  if (const std::string problem = zorvan::check_levels(in); !problem.empty()) fail(problem);

  in.max_range = a.positive(9, "xmax", "metres");
  // Column i lies at (i - 1) zmax / (Nc - 1); the marched columns are found by
  // dividing a height by that step.
  in.max_height = a.positive(10, "zmax", "metres");
  // The grid steps divide by the counts less one.
  in.range_count = a.integer(11);
  if (in.range_count < 2) fail("input 11 (Nr) must be at least 2");
  in.height_count = a.integer(12);
  if (in.height_count < 2) fail("input 12 (Nc) must be at least 2");
  return in;
}

py::object zorvan_call(py::args args, py::object threads) {
  python_interrupt interrupt;
  return guarded([&] {
    const unsigned count = thread_option(threads);
    const zorvan::inputs in = read_zorvan(arguments(std::move(args)));
    std::vector<double> grid;
    {
      py::gil_scoped_release free;
      const zorvan::environment env = zorvan::build_environment(in);
      if (const std::string problem = zorvan::check_antenna(in, env); !problem.empty())
        fail(problem);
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
  const plasma::grid_request q = guarded([&] { return read_plasma(arguments(std::move(args))); });
  py::gil_scoped_release free;
  return best_seconds(repeats, [&] { volatile double v = plasma_values(q).front(); (void)v; });
}

double pellac_core_seconds(py::args args, int repeats) {
  const pellac_request r = guarded([&] { return read_pellac(arguments(std::move(args))); });
  py::gil_scoped_release free;
  return best_seconds(repeats, [&] {
    pellac_request copy = r;  // the entry copies the grid out of its input as well
    volatile std::int32_t k = pellac_trace(std::move(copy)).point_count;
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
  m.def("_plasma_core_seconds", &rp::plasma_core_seconds, py::arg("repeats"));
  m.def("_pellac_core_seconds", &rp::pellac_core_seconds, py::arg("repeats"));
}
