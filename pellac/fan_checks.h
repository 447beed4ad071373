// Input checks and settings shared by the fan and the link. A bad input
// throws radioprop::option_error, options named {name}.
#pragma once

#include <string>
#include <vector>

#include "fan.h"
#include "option_error.h"

namespace pellac::detail {

// elevation_name: how the elevations are called in errors. Elevations below
// 0 are refused from hs = 0 (into the ground), and at any height when
// upward_only.
void check_launches(double hs, const std::vector<double>& elevations,
                    const std::vector<double>& frequencies, const density_grid& grid,
                    const char* elevation_name, bool upward_only);
void check_fan_lengths(const std::vector<double>& elevations, const std::vector<double>& frequencies);
void check_options(const fan_options& options);

std::string number(double v);  // for messages: %g

double range_limit(const density_grid& grid);  // (nr - 1) dr, km
unsigned pool_threads(const fan_options& options);
// Settings of every ray of a call but its elevation and frequency.
trace_settings base_settings(double hs, const density_grid& grid, const fan_options& options);

}  // namespace pellac::detail
