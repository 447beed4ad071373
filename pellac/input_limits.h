// Ranges of the inputs of every Pellac function (the ray, fans and links),
// from the physics of the trace, and the messages that refuse the rest.
#pragma once

#include <cmath>
#include <string>

#include "constants.h"
#include "interpolate_plasma.h"
#include "number_text.h"

namespace pellac {

// Grid steps: finer than a metre resolves nothing the ray sees, and the
// cubic stencil's fractions then grow past the grid's edge without bound.
inline constexpr double MIN_GRID_STEP_KM = 1e-3;
// The grid's top: the Earth's plasma ends at the magnetopause, about ten
// Earth radii out; a ray beyond it travels in free space for ever.
inline constexpr double MAX_GRID_TOP_KM = 10.0 * EARTH_RADIUS_KM;
// The grid's far edge: a great-circle path repeats after one circumference.
inline constexpr double MAX_GRID_RANGE_KM = 2.0 * 3.141592653589793 * EARTH_RADIUS_KM;
// Frequencies: below 1 MHz a ray meets plasma of X = (fp / f)^2 in the
// hundreds (fp up to about 15 MHz), where the integration of the ray
// equations of a collisionless plasma breaks down mid-trace (seen at 0.3
// MHz and below: the position turns to NaN); the wavelength (300 m and
// more) is then no longer small against the lower ionosphere's gradients
// either. Above 1 THz the plasma has no effect on a ray.
inline constexpr double MIN_FREQUENCY_MHZ = 1.0;
inline constexpr double MAX_FREQUENCY_MHZ = 1e6;

inline std::string limit_text(double v) { return radioprop::number_text(v, 10); }

// A ray ends there, km: (h0 - 10) + (nh - 2) dh.
inline double grid_top(const grid_geometry& geo) {
  return (geo.h0 - 10.0) + static_cast<double>(geo.nh - 2) * geo.dh;
}
// A ray ends there, km: (nr - 1) dr.
inline double grid_far_edge(const grid_geometry& geo) {
  return static_cast<double>(geo.nr - 1) * geo.dr;
}

// Why the grid's extent cannot be traced, or "" when it can. `rows` and
// `ranges` say where nh, dh and nr, dr come from, e.g. "inputs 4 (dh) and 7
// (nh)".
inline std::string grid_extent_problem(const grid_geometry& geo, const std::string& rows,
                                       const std::string& ranges) {
  const double top = grid_top(geo);
  if (!(top > 0.0 && top <= MAX_GRID_TOP_KM))
    return rows + ": the grid top (nh - 2) * dh - 10 = " + limit_text(top) +
           " km must lie above the ground and at most " + limit_text(MAX_GRID_TOP_KM) +
           " km (ten Earth radii)";
  const double edge = grid_far_edge(geo);
  if (!(edge <= MAX_GRID_RANGE_KM))
    return ranges + ": the grid's far edge (nr - 1) * dr = " + limit_text(edge) +
           " km must be at most the Earth's circumference, " + limit_text(MAX_GRID_RANGE_KM) + " km";
  return {};
}

// A grid step (km) at least MIN_GRID_STEP_KM, or why not.
inline std::string step_problem(double step, const std::string& name) {
  if (!(std::isfinite(step) && step > 0.0)) return name + " must be a positive finite number of km";
  if (step < MIN_GRID_STEP_KM) return name + " must be at least " + limit_text(MIN_GRID_STEP_KM) + " km";
  return {};
}

// A start height (km) from 0 up to below the grid top, or why not.
inline std::string start_problem(double hs, const grid_geometry& geo, const std::string& name) {
  const double top = grid_top(geo);
  if (!(std::isfinite(hs) && hs >= 0.0 && hs < top))
    return name + " must be a finite start height from 0 up to below the grid top (nh - 2) * dh - 10 = " +
           limit_text(top) + " km";
  return {};
}

// A frequency magnitude (MHz) within the limits, or why not.
inline bool frequency_in_range(double f) {
  const double a = std::fabs(f);
  return a >= MIN_FREQUENCY_MHZ && a <= MAX_FREQUENCY_MHZ;
}
inline std::string frequency_range_text() {
  return "from " + limit_text(MIN_FREQUENCY_MHZ) + " to " + limit_text(MAX_FREQUENCY_MHZ) + " MHz";
}

}  // namespace pellac
