// The eleven inputs of plasma, read through a host's reader (the MEX gateway,
// the Python arguments), so that every host makes the same checks in the same
// order with the same messages. A Reader has scalar(k), finite(k, name,
// unit), integer(k) and a static fail(message) that throws.
#pragma once

#include <cmath>
#include <string>

#include "plasma_grid.h"
#include "number_text.h"

namespace plasma {

// The foF2 and M(3000)F2 maps are fitted at sunspot numbers 0 and 100 and
// interpolated linearly; the interpolation is held at 165, so above it foF2
// no longer grows while foE and foF1 (linear in R) still do. 200 is about the
// largest monthly smoothed sunspot number on the scale the maps were fitted
// to (201 in 1958): beyond it nothing supports either.
inline constexpr double MAX_SUNSPOT_NUMBER = 200.0;
// Every layer is at its topside floor far below this (the F2 layer by
// hmF2 + 30 HF2 / 1.4142, under 3000 km); the grid's top row may lie there.
inline constexpr double MAX_GRID_TOP_KM = 10000.0;
// Once around the model Earth: a longer path repeats its own columns.
inline constexpr double MAX_PATH_KM = 40074.0;

namespace detail {

inline std::string number_text(double v) { return radioprop::number_text(v, 6); }

// Input k as a whole number in [low, high]: a fraction is an error, not a truncation.
template <class Reader>
int whole_input(const Reader& in, int k, const char* name, int low, int high) {
  const double v = in.scalar(k);
  if (!(v >= low && v <= high && v == std::trunc(v)))
    Reader::fail("input " + std::to_string(k) + " (" + name + ") must be a whole number from " +
                 std::to_string(low) + " to " + std::to_string(high));
  return static_cast<int>(v);
}

}  // namespace detail

template <class Reader>
grid_request read_grid_request(const Reader& in) {
  grid_request q;
  // Positions and steps that are not numbers would give a grid of NaN.
  q.lon0 = in.finite(1, "lon0", "degrees");
  q.lat0 = in.finite(2, "lat0", "degrees");
  if (q.lat0 < -90.0 || q.lat0 > 90.0) Reader::fail("input 2 (lat0) must lie between -90 and 90 degrees");
  q.az = in.finite(3, "az", "degrees");
  q.r = in.finite(4, "R", nullptr);
  if (q.r < 0.0 || q.r > MAX_SUNSPOT_NUMBER)
    Reader::fail("input 4 (R) must be a sunspot number from 0 to " + detail::number_text(MAX_SUNSPOT_NUMBER));
  q.month = detail::whole_input(in, 5, "month", 1, MAP_MONTHS);
  q.hour = detail::whole_input(in, 6, "hour", 0, 23);
  q.minute = detail::whole_input(in, 7, "minute", 0, 59);
  q.dh = in.finite(8, "dh", "km");
  q.dr = in.finite(9, "dr", "km");
  q.nr = in.integer(10);
  q.nh = in.integer(11);
  q.k = ACTIVITY_INDEX;
  q.h0 = BASE_HEIGHT_KM;
  // The profile holds 2001 heights.
  if (q.nh > MAX_PROFILE_POINTS)
    Reader::fail("input 11 (nh) must not exceed " + std::to_string(MAX_PROFILE_POINTS));
  if (!(q.dh > 0.0)) Reader::fail("input 8 (dh) must be a positive finite number of km");
  if (q.nh > 1 && static_cast<double>(q.nh - 1) * q.dh > MAX_GRID_TOP_KM)
    Reader::fail("input 8 (dh): the top row, (nh - 1) * dh = " +
                 detail::number_text(static_cast<double>(q.nh - 1) * q.dh) + " km, must not lie above " +
                 detail::number_text(MAX_GRID_TOP_KM) + " km");
  if (q.dr < 0.0) Reader::fail("input 9 (dr) must not be negative");
  if (q.nr > 1 && static_cast<double>(q.nr - 1) * q.dr > MAX_PATH_KM)
    Reader::fail("input 9 (dr): the path, (nr - 1) * dr = " +
                 detail::number_text(static_cast<double>(q.nr - 1) * q.dr) + " km, must not exceed " +
                 detail::number_text(MAX_PATH_KM) + " km, once around the Earth");
  return q;
}

// The model options by name: foF2_maps ('ursi', 'ccir'), field ('dipole',
// 'igrf'), year (with 'igrf', 1900-2030), profile ('text', 'consistent'),
// from input 12: the options struct in MEX, the keywords in Python. The
// options have has(name), text(name), scalar(name) and name(name), how
// messages call it ("opts.year" in MEX, "year" in Python).
template <class Reader, class Options>
model_options read_model_options(const Options& o) {
  model_options m;
  const auto choice = [&](const char* name, const char* a, const char* b) {
    const std::string v = o.text(name);
    if (v == a) return 0;
    if (v == b) return 1;
    Reader::fail(o.name(name) + " must be '" + a + "' or '" + b + "'");
  };
  if (o.has("foF2_maps"))
    m.foF2_maps = choice("foF2_maps", "ursi", "ccir") == 0 ? foF2_map_set::ursi : foF2_map_set::ccir;
  if (o.has("field")) m.field = choice("field", "dipole", "igrf") == 0 ? field_model::dipole : field_model::igrf;
  if (o.has("year")) {
    if (m.field != field_model::igrf) Reader::fail(o.name("year") + " is used only with " + o.name("field") + " 'igrf'");
    m.year = o.scalar("year");
    if (!igrf_covers(m.year)) Reader::fail(o.name("year") + " must be " + IGRF_YEARS);
  } else if (igrf_year_missing(m)) {
    Reader::fail(o.name("field") + " 'igrf' needs " + o.name("year") + ", " + IGRF_YEARS);
  }
  if (o.has("profile"))
    m.profile = choice("profile", "text", "consistent") == 0 ? profile_shape::standard : profile_shape::consistent;
  return m;
}

template <class Reader>
model_options read_model_options(const Reader& in) {
  return read_model_options<Reader>(in.options(12, {"foF2_maps", "field", "year", "profile"}));
}

}  // namespace plasma
