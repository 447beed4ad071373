// The inputs of plasma_volume, read through a host's reader (the MEX gateway,
// the Python arguments) with the same checks and messages: a Reader as for
// plasma's inputs, with vector_of(k, name) and options(k, known) as well.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plasma_inputs.h"
#include "volume.h"

namespace plasma {

namespace detail {

// Input k's values into v, and their axis.
template <class Reader>
volume_axis volume_axis_input(const Reader& in, int k, const char* name, std::vector<double>& v) {
  const std::string what = "input " + std::to_string(k) + " (" + name + ")";
  v = in.vector_of(k, what);
  const axis_check c = equal_steps(v, MIN_VOLUME_AXIS_POINTS);
  if (c.problem) Reader::fail(what + " " + c.problem);
  return c.axis;
}

}  // namespace detail

// plasma_volume(lat, lon, heights, month, hour, minute, ssn [, opts]).
template <class Reader>
volume_request read_volume_request(const Reader& in) {
  volume_request q;
  const volume_axis lat = detail::volume_axis_input(in, 1, "lat", q.lat);
  if (lat.first < -90.0 || lat.last() > 90.0) Reader::fail("input 1 (lat) must lie between -90 and 90 degrees");
  const volume_axis lon = detail::volume_axis_input(in, 2, "lon", q.lon);
  if (lon.last() - lon.first >= 360.0) Reader::fail("input 2 (lon) must span less than 360 degrees");
  const volume_axis h = detail::volume_axis_input(in, 3, "heights", q.heights);
  if (h.first < 0.0 || h.last() > VOLUME_TOP_KM)
    Reader::fail("input 3 (heights) must lie from 0 to " + detail::number_text(VOLUME_TOP_KM) + " km");
  if (h.count > MAX_PROFILE_POINTS)
    Reader::fail("input 3 (heights) must hold at most " + std::to_string(MAX_PROFILE_POINTS) + " heights");
  q.month = detail::whole_input(in, 4, "month", 1, MAP_MONTHS);
  q.hour = detail::whole_input(in, 5, "hour", 0, 23);
  q.minute = detail::whole_input(in, 6, "minute", 0, 59);
  q.ssn = in.finite(7, "ssn", nullptr);
  if (q.ssn < 0.0 || q.ssn > MAX_SUNSPOT_NUMBER)
    Reader::fail("input 7 (ssn) must be a sunspot number from 0 to " + detail::number_text(MAX_SUNSPOT_NUMBER));
  const auto o = in.options(8, {"foF2_maps", "field", "year", "profile", "collisions"});
  q.options = read_model_options<Reader>(o);
  if (o.has("collisions")) {
    const std::vector<double> c = o.vector("collisions");
    bool ok = c.size() == 6;
    for (double x : c) ok = ok && std::isfinite(x);
    if (ok) ok = c[0] >= 0.0 && c[2] >= 0.0 && c[3] >= 0.0 && c[5] >= 0.0;
    if (!ok)
      Reader::fail(o.name("collisions") +
                   " must be [nu1 h1 a1 nu2 h2 a2], finite, with nu1, a1, nu2 and a2 not negative");
    q.collisions = {c[0], c[1], c[2], c[3], c[4], c[5]};
  }
  return q;
}

}  // namespace plasma
