// Inputs shared by the fan and link MEX entries: the grid with its steps and
// the stepping options.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "fan.h"
#include "gateway.h"
#include "structs.h"

namespace pellac::mex {

// A grid step (km): positive and finite.
inline double step_input(const mxArray* a, const std::string& name) {
  const double step = host::scalar_input(a, name);
  if (!(std::isfinite(step) && step > 0.0))
    host::gateway::fail(name + " must be a positive finite number of km");
  return step;
}

// The nh x nr plasma-frequency matrix (its size gives nh and nr), finite values.
inline density_grid grid_input(const mxArray* a, const std::string& name, double dh, double dr) {
  host::real_matrix m = host::matrix_input(a, name);
  constexpr std::size_t most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (m.rows < static_cast<std::size_t>(MIN_GRID_ROWS) || m.cols < static_cast<std::size_t>(MIN_GRID_COLUMNS))
    host::gateway::fail(name + " must be at least 6 x 4 (heights x ranges), not " + std::to_string(m.rows) +
                        " x " + std::to_string(m.cols));
  if (m.rows > most || m.cols > most) host::gateway::fail(name + " has more than 2^31 - 1 rows or columns");
  for (double v : m.values)
    if (!std::isfinite(v)) host::gateway::fail(name + " must hold finite plasma frequencies (MHz)");
  const grid_geometry geo{0.0, dh, dr, static_cast<std::int32_t>(m.cols), static_cast<std::int32_t>(m.rows)};
  return density_grid(std::move(m.values), geo);
}

// mode, threads, max_hops and points.
inline void read_fan_options(const host::option_struct& o, fan_options& f) {
  if (o.has("mode")) {
    const std::string mode = o.text("mode");
    if (mode == "precise")
      f.mode = stepping::precise;
    else if (mode == "prescribed")
      f.mode = stepping::prescribed;
    else
      host::gateway::fail("opts.mode must be 'precise' or 'prescribed', not '" + mode + "'");
  }
  if (o.has("threads")) f.threads = static_cast<unsigned>(o.whole("threads", 1, MOST_FAN_THREADS));
  if (o.has("max_hops")) f.max_hops = o.whole("max_hops", 1, MAX_HOPS);
  if (o.has("points")) f.points = o.flag("points");
}

}  // namespace pellac::mex
