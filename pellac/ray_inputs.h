// Checks of the fan and link inputs that both hosts read (the MEX entries
// with their options struct, the Python module with keywords), so that the
// two make the same checks with the same messages. Reader::fail(message)
// throws; `name` is how the message calls the input ("input 4 (dh)",
// "opts.mode" or "mode").
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fan.h"
#include "input_limits.h"

namespace pellac {

// A grid step (km): finite, at least MIN_GRID_STEP_KM.
template <class Reader>
double checked_step(double step, const std::string& name) {
  const std::string problem = step_problem(step, name);
  if (!problem.empty()) Reader::fail(problem);
  return step;
}

// The nh x nr plasma-frequency matrix (rows heights, columns ranges,
// column-major), at least 6 x 4, finite values.
template <class Reader>
density_grid checked_grid(std::vector<double> values, std::size_t rows, std::size_t cols,
                          const std::string& name, double dh, double dr) {
  constexpr std::size_t most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (rows < static_cast<std::size_t>(MIN_GRID_ROWS) || cols < static_cast<std::size_t>(MIN_GRID_COLUMNS))
    Reader::fail(name + " must be at least 6 x 4 (heights x ranges), not " + std::to_string(rows) + " x " +
                 std::to_string(cols));
  if (rows > most || cols > most) Reader::fail(name + " has more than 2^31 - 1 rows or columns");
  for (double v : values)
    if (!std::isfinite(v)) Reader::fail(name + " must hold finite plasma frequencies (MHz)");
  const grid_geometry geo{0.0, dh, dr, static_cast<std::int32_t>(cols), static_cast<std::int32_t>(rows)};
  return density_grid(std::move(values), geo);
}

template <class Reader>
stepping checked_mode(const std::string& mode, const std::string& name) {
  if (mode == "precise") return stepping::precise;
  if (mode == "prescribed") return stepping::prescribed;
  Reader::fail(name + " must be 'precise' or 'prescribed', not '" + mode + "'");
}

// Hop counts of a link: whole numbers from 1 to MAX_HOPS.
template <class Reader>
std::vector<int> checked_hops(const std::vector<double>& hops, const std::string& name) {
  std::vector<int> out;
  for (double n : hops) {
    if (!(n >= 1.0 && n <= MAX_HOPS && n == static_cast<double>(static_cast<int>(n))))
      Reader::fail(name + " must hold whole numbers from 1 to " + std::to_string(MAX_HOPS));
    out.push_back(static_cast<int>(n));
  }
  return out;
}

}  // namespace pellac
