// The inputs and outputs of pellac_3d shared by its hosts (the MEX entry, the
// Python extension): the volume read from its named arrays, the options, and
// the rays' points and hops as column-major tables.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "trace_3d.h"
#include "volume.h"

namespace pellac {

// The volume from a host's arrays. Fields has
//   std::vector<double> values(const char* name) const  (fails where it is absent)
//   std::string label(const char* name) const     how errors call the array, e.g. "v.lat"
//   [[noreturn]] static void fail(const std::string&)
// for the arrays lat, lon, height, fp, b_north, b_east, b_down and collisions
// of plasma_volume; the medium checks the values themselves.
template <class Fields>
plasma::ionosphere_volume read_volume(const Fields& in) {
  // n values (0: any number), `what` they are.
  const auto field = [&](const char* name, std::size_t n, const char* what) {
    std::vector<double> v = in.values(name);
    if (n > 0 && v.size() != n)
      Fields::fail(in.label(name) + " must hold " + std::to_string(n) + " values (" + what + "), not " +
                   std::to_string(v.size()));
    return v;
  };
  const auto axis = [&](const char* name) {
    const plasma::axis_check c = plasma::equal_steps(field(name, 0, ""), plasma::MIN_VOLUME_AXIS_POINTS);
    if (c.problem) Fields::fail(in.label(name) + " " + c.problem);
    return c.axis;
  };
  plasma::ionosphere_volume vol;
  vol.grid = {axis("lat"), axis("lon"), axis("height")};
  const std::size_t n = vol.grid.points();
  const char* grid = "lat x lon x height";
  vol.fp = field("fp", n, grid);
  vol.b_north = field("b_north", n, grid);
  vol.b_east = field("b_east", n, grid);
  vol.b_down = field("b_down", n, grid);
  const std::vector<double> c = field("collisions", 6, "nu1 h1 a1 nu2 h2 a2");
  vol.collisions = {c[0], c[1], c[2], c[3], c[4], c[5]};
  return vol;
}

// opts.wave: 'O', 'X' or 'none'; `allowed` lists the values in the message.
template <class Reader, class Options>
wave_mode wave_option(const Options& o, const char* allowed = "'O', 'X' or 'none'") {
  const std::string w = o.text("wave");
  if (w == "O") return wave_mode::ordinary;
  if (w == "X") return wave_mode::extraordinary;
  if (w != "none") Reader::fail(o.name("wave") + " must be " + allowed + ", not '" + w + "'");
  return wave_mode::none;
}

// The options of a fan (a host's options reader: has, text, whole, flag,
// scalar, threads, name; Reader::fail).
template <class Reader, class Options>
options_3d read_options_3d(const Options& o) {
  options_3d opts;
  if (o.has("wave")) opts.wave = wave_option<Reader>(o);
  if (o.has("max_hops")) opts.max_hops = o.whole("max_hops", 1, 10);
  if (o.has("points")) opts.points = o.flag("points");
  if (o.has("point_spacing")) opts.point_spacing = o.scalar("point_spacing");
  if (o.has("spreading")) opts.spreading = o.flag("spreading");
  if (o.has("tolerance")) opts.tolerance = o.scalar("tolerance");
  opts.threads = o.threads("threads", 1);
  return opts;
}

inline constexpr std::size_t POINT_COLUMNS = 6;
inline constexpr std::size_t HOP_COLUMNS = 15;

// k x 6, column-major: lat, lon, height, group, phase, absorption.
inline std::vector<double> point_table(const std::vector<point_3d>& points) {
  const std::size_t k = points.size();
  std::vector<double> t(POINT_COLUMNS * k);
  for (std::size_t j = 0; j < k; ++j) {
    const point_3d& p = points[j];
    const double row[POINT_COLUMNS] = {p.lat, p.lon, p.height, p.group, p.phase, p.absorption};
    for (std::size_t c = 0; c < POINT_COLUMNS; ++c) t[j + c * k] = row[c];
  }
  return t;
}

// One row per hop, column-major, the columns of the help.
inline std::vector<double> hop_table(const std::vector<hop_3d>& hops) {
  const std::size_t n = hops.size();
  std::vector<double> t(HOP_COLUMNS * n);
  for (std::size_t k = 0; k < n; ++k) {
    const hop_3d& h = hops[k];
    const double row[HOP_COLUMNS] = {h.lat,       h.lon,        h.ground_range, h.bearing,     h.elevation,
                                     h.group,     h.phase,      h.apex_height,  h.apex_lat,    h.apex_lon,
                                     h.deviation, h.absorption, h.loss,         h.axial_ratio, h.tilt};
    for (std::size_t c = 0; c < HOP_COLUMNS; ++c) t[k + c * n] = row[c];
  }
  return t;
}

}  // namespace pellac
