// Inputs shared by the fan and link MEX entries: the grid with its steps and
// the stepping options.
#pragma once

#include <cstdint>
#include <string>

#include "fan.h"
#include "gateway.h"
#include "ray_inputs.h"
#include "structs.h"

namespace pellac::mex {

// A grid step (km): positive and finite.
inline double step_input(const mxArray* a, const std::string& name) {
  return checked_step<host::gateway>(host::scalar_input(a, name), name);
}

// The nh x nr plasma-frequency matrix (its size gives nh and nr), finite values.
inline density_grid grid_input(const mxArray* a, const std::string& name, double dh, double dr) {
  host::real_matrix m = host::matrix_input(a, name);
  return checked_grid<host::gateway>(std::move(m.values), m.rows, m.cols, name, dh, dr);
}

// mode, threads, max_hops and points.
inline void read_fan_options(const host::option_struct& o, fan_options& f) {
  if (o.has("mode")) f.mode = checked_mode<host::gateway>(o.text("mode"), "opts.mode");
  if (o.has("threads")) f.threads = static_cast<unsigned>(o.whole("threads", 1, static_cast<int>(radioprop::MOST_THREADS)));
  if (o.has("max_hops")) f.max_hops = o.whole("max_hops", 1, MAX_HOPS);
  if (o.has("points")) f.points = o.flag("points");
}

}  // namespace pellac::mex
