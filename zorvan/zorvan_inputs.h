// The twelve inputs of Zorvan, read through a host's reader (the MEX gateway,
// the Python arguments), so that every host makes the same checks in the same
// order with the same messages. A Reader has finite(k, name, unit),
// positive(k, name, unit), integer(k), values(k, n, what), shape(k) (an
// object with the rows and cols of input k, read after its values) and a
// static fail(message) that throws.
#pragma once

#include <cstddef>
#include <string>

#include "environment.h"
#include "environment_checks.h"
#include "number_text.h"

namespace zorvan {

// What the model covers. Below 1 MHz the ground wave and the ionosphere,
// which it leaves out, carry the signal; above 100 GHz the absorption of
// oxygen and water vapour, which it leaves out too.
inline constexpr double MIN_FREQUENCY_MHZ = 1.0;
inline constexpr double MAX_FREQUENCY_MHZ = 100000.0;
// Half the Earth's circumference, pi R: a longer ground range comes back
// towards the antenna.
inline constexpr double MAX_RANGE_M = 20037508.0;
// The top of the stratosphere: above it the air's refractivity is below one
// N-unit and the profile's extrapolation describes no atmosphere.
inline constexpr double MAX_HEIGHT_M = 50000.0;

namespace detail {

inline std::string number_text(double v) { return radioprop::number_text(v, 9); }

inline std::string count_text(std::size_t n) { return std::to_string(n); }

// Input 5 must be 5 x M, or the same values as one vector, point after point.
template <class Reader>
void check_terrain_shape(const Reader& r, std::size_t m) {
  const auto s = r.shape(5);
  const bool vector = (s.rows == 1 && s.cols == 5 * m) || (s.cols == 1 && s.rows == 5 * m);
  if (!(s.rows == 5 && s.cols == m) && !vector)
    Reader::fail("input 5 must be 5 x M = 5 x " + count_text(m) +
                 " (one column per terrain point) or a vector of 5*M values, not " + count_text(s.rows) +
                 " x " + count_text(s.cols));
}

// Input k must be a row or a column of n values.
template <class Reader>
void check_vector(const Reader& r, int k, std::size_t n) {
  const auto s = r.shape(k);
  if (!((s.rows == 1 && s.cols == n) || (s.cols == 1 && s.rows == n)))
    Reader::fail("input " + std::to_string(k) + " must be a vector of K = " + count_text(n) +
                 " values, not " + count_text(s.rows) + " x " + count_text(s.cols));
}

}  // namespace detail

template <class Reader>
inputs read_inputs(const Reader& r) {
  inputs in;
  // Values that are not numbers, or a frequency, range or height at or below
  // zero, would give a grid of NaN or a march without end.
  in.tx_height = r.finite(1, "ht", "metres");
  in.polarisation = r.integer(2);
  if (in.polarisation != 1 && in.polarisation != 2)
    Reader::fail("input 2 (pol) must be 1 (horizontal) or 2 (vertical)");
  in.frequency_mhz = r.positive(3, "f", "MHz");
  if (in.frequency_mhz < MIN_FREQUENCY_MHZ || in.frequency_mhz > MAX_FREQUENCY_MHZ)
    Reader::fail("input 3 (f) must lie between 1 MHz and 100 GHz (1 to 100000 MHz), not " +
                 detail::number_text(in.frequency_mhz) + " MHz");
  in.terrain_count = r.integer(4);
  if (in.terrain_count >= 2) {
    const std::size_t m = static_cast<std::size_t>(in.terrain_count);
    in.terrain = r.values(5, 5 * m, "5*M");
    // Another layout would be read point by point as the wrong values.
    detail::check_terrain_shape(r, m);
  }
  if (const std::string problem = check_terrain(in); !problem.empty()) Reader::fail(problem);

  in.level_count = r.integer(6);
  if (in.level_count >= 2) {
    const std::size_t k = static_cast<std::size_t>(in.level_count);
    in.level_heights = r.values(7, k, "K");
    detail::check_vector(r, 7, k);
    in.level_values = r.values(8, k, "K");
    detail::check_vector(r, 8, k);
  }
  if (const std::string problem = check_levels(in); !problem.empty()) Reader::fail(problem);

  in.max_range = r.positive(9, "xmax", "metres");
  if (in.max_range > MAX_RANGE_M)
    Reader::fail("input 9 (xmax) must be at most 20037508 m, half the Earth's circumference, not " +
                 detail::number_text(in.max_range) + " m");
  // Column i lies at (i - 1) zmax / (Nc - 1); the marched columns are found by
  // dividing a height by that step.
  in.max_height = r.positive(10, "zmax", "metres");
  if (in.max_height > MAX_HEIGHT_M)
    Reader::fail("input 10 (zmax) must be at most 50000 m, the top of the stratosphere, not " +
                 detail::number_text(in.max_height) + " m");
  // The grid steps divide by the counts less one.
  in.range_count = r.integer(11);
  if (in.range_count < 2) Reader::fail("input 11 (Nr) must be at least 2");
  in.height_count = r.integer(12);
  if (in.height_count < 2) Reader::fail("input 12 (Nc) must be at least 2");
  return in;
}

// The environment of valid inputs, with the antenna checked against its ground.
template <class Reader>
environment checked_environment(const inputs& in) {
  environment env = build_environment(in);
  if (const std::string problem = check_antenna(in, env); !problem.empty()) Reader::fail(problem);
  return env;
}

}  // namespace zorvan
