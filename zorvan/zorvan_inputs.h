// The twelve inputs of Zorvan, read through a host's reader (the MEX gateway,
// the Python arguments), so that every host makes the same checks in the same
// order with the same messages. A Reader has finite(k, name, unit),
// positive(k, name, unit), integer(k), values(k, n, what) and a static
// fail(message) that throws.
#pragma once

#include <cstddef>
#include <string>

#include "environment.h"

namespace zorvan {

template <class Reader>
inputs read_inputs(const Reader& r) {
  inputs in;
  // Values that are not numbers, or a frequency, range or height at or below
  // zero, would give a grid of NaN or a march without end.
  in.tx_height = r.finite(1, "ht", "metres");
  in.polarisation = r.integer(2);
  in.frequency_mhz = r.positive(3, "f", "MHz");
  in.terrain_count = r.integer(4);
  if (in.terrain_count >= 1)
    in.terrain = r.values(5, std::size_t{5} * static_cast<std::size_t>(in.terrain_count), "5*M");
  if (const std::string problem = check_terrain(in); !problem.empty()) Reader::fail(problem);

  in.level_count = r.integer(6);
  if (in.level_count >= 1) {
    const std::size_t k = static_cast<std::size_t>(in.level_count);
    in.level_heights = r.values(7, k, "K");
    in.level_values = r.values(8, k, "K");
  }
  if (const std::string problem = check_levels(in); !problem.empty()) Reader::fail(problem);

  in.max_range = r.positive(9, "xmax", "metres");
  // Column i lies at (i - 1) zmax / (Nc - 1); the marched columns are found by
  // dividing a height by that step.
  in.max_height = r.positive(10, "zmax", "metres");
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
