/*
 * Refuses bad launches and options before any tracing, and builds the settings that the rays of a
 * call share. The checks throw at the first problem they meet, so their order decides which
 * message the caller sees. Later checks lean on earlier ones, as the start height is compared with
 * a grid top already found valid.
 */
#include "fan_checks.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "input_limits.h"
#include "number_text.h"
#include "work_pool.h"

namespace pellac {

namespace detail {

std::string number(double v) { return radioprop::number_text(v, 6); }

void check_launches(double hs, const std::vector<double>& elevations,
                    const std::vector<double>& frequencies, const density_grid& grid,
                    const char* elevation_name, bool upward_only) {
  const grid_geometry& geo = grid.geometry();
  // The steps come before the extent, which is computed from them, so a NaN dh is reported as a
  // bad step and not as a bad grid top.
  for (const std::string& problem :
       {step_problem(geo.dh, "dh"), step_problem(geo.dr, "dr"),
        grid_extent_problem(geo, "dh and the grid's rows (nh = " + std::to_string(geo.nh) + ")",
                            "dr and the grid's columns (nr = " + std::to_string(geo.nr) + ")")})
    if (!problem.empty()) throw radioprop::option_error(problem);
  const std::size_t count = static_cast<std::size_t>(geo.nh) * static_cast<std::size_t>(geo.nr);
  for (std::size_t k = 0; k < count; ++k)
    if (!std::isfinite(grid.data()[k])) throw radioprop::option_error("grid must hold finite plasma frequencies (MHz)");
  const std::string start = start_problem(hs, geo, "hs");
  if (!start.empty()) throw radioprop::option_error(start);
  for (double e : elevations) {
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    if (!(e >= -90.0 && e <= 90.0))
      throw radioprop::option_error(std::string(elevation_name) +
                                  " must hold finite elevations from -90 to 90 degrees");
    // A ray launched downward from the ground lands where it starts, at a
    // distance of 0 (a loss of about -400 dB), and then goes on as the ray
    // launched at -e.
    if (e < 0.0 && (upward_only || hs == 0.0))
      throw radioprop::option_error(
          std::string(elevation_name) + " holds " + number(e) + " degrees, a launch " +
          (hs == 0.0 ? "into" : "toward") + " the ground from hs = " + number(hs) + " km: " +
          (upward_only ? "the scan takes elevations from 0 to 90 degrees"
                       : "from the ground, elevations must be at least 0 degrees"));
  }
  // frequency_in_range looks at the magnitude, so -5 MHz would pass it; the sign test is what
  // refuses negative values.
  for (double f : frequencies)
    if (!(f > 0.0 && frequency_in_range(f)))
      throw radioprop::option_error("f must hold finite frequencies " + frequency_range_text());
}

void check_fan_lengths(const std::vector<double>& elevations, const std::vector<double>& frequencies) {
  const std::size_t ne = elevations.size(), nf = frequencies.size();
  // Must come before the length comparison, which lets 0 elevations with 1 frequency through;
  // trace_fan would then read an element of an empty vector.
  if (ne == 0 || nf == 0) throw radioprop::option_error("elev and f must not be empty");
  if (ne != nf && ne != 1 && nf != 1)
    throw radioprop::option_error("elev and f must have equal lengths or one of them length 1 (they have " +
                                std::to_string(ne) + " and " + std::to_string(nf) + ")");
}

void check_options(const fan_options& options) {
  if (options.max_hops < 1 || options.max_hops > MAX_HOPS)
    throw radioprop::option_error("{max_hops} must be a whole number from 1 to " + std::to_string(MAX_HOPS));
  // A count of 0 passes, since pool_threads reads it as a request for the default.
  if (options.threads > radioprop::MOST_THREADS)
    throw radioprop::option_error("{threads} must be a whole number from 1 to " +
                                std::to_string(radioprop::MOST_THREADS));
}

double range_limit(const density_grid& grid) { return grid_far_edge(grid.geometry()); }

// The environment is consulted only when the option is 0, so a malformed RADIOPROP_THREADS does
// not throw for a caller who gives a count.
unsigned pool_threads(const fan_options& options) {
  return options.threads > 0 ? options.threads : radioprop::work_pool::default_threads();
}

// Leaves e0 and f for the caller to set on its own copy for each ray.
trace_settings base_settings(double hs, const density_grid& grid, const fan_options& options) {
  trace_settings s;
  s.h_s = hs;
  s.range_limit = range_limit(grid);
  s.max_hops = options.max_hops;
  s.mode = options.mode;
  s.record_points = options.points;
  s.max_steps = MAX_RAY_STEPS;
  // In other modes the band is not looked up and keeps the value a new trace_settings has.
  if (options.mode == stepping::precise) s.band = find_ionosphere_band(grid);
  return s;
}

}  // namespace detail

}  // namespace pellac
