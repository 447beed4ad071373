// The inputs of pellac_fan and pellac_link, read through a host's reader (the
// MEX gateway, the Python arguments), so that both hosts make the same checks
// in the same order with the same messages. Beside the checks of ray_inputs.h
// a Reader has single(k, name), vector_of(k, name), matrix(k, name) (rows,
// cols, values) and options(k, known): the options struct of input k in MEX,
// the keywords in Python. The options have has, text, scalar, vector, flag,
// whole(field, low, high), threads(field, low) (0 when not given: the
// default count) and name(field), how messages call the field.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fan.h"
#include "link.h"
#include "ray_inputs.h"

namespace pellac {

struct fan_request {
  double start_height;              // km
  std::vector<double> elevations;   // degrees
  std::vector<double> frequencies;  // MHz
  density_grid grid;
  fan_options options;
};

struct link_request {
  double start_height;  // km
  double distance;      // km
  std::vector<double> frequencies;
  density_grid grid;
  link_options options;  // muf is the host's: a second output, or a keyword
};

namespace detail {

// Inputs 4 to 6: the grid's steps and the nh x nr matrix (its size gives nh and nr).
template <class Reader>
density_grid read_grid_inputs(const Reader& in) {
  const double dh = checked_step<Reader>(in.single(4, "input 4 (dh)"), "input 4 (dh)");
  const double dr = checked_step<Reader>(in.single(5, "input 5 (dr)"), "input 5 (dr)");
  auto m = in.matrix(6, "input 6 (grid)");
  return checked_grid<Reader>(std::move(m.values), m.rows, m.cols, "input 6 (grid)", dh, dr);
}

template <class Reader, class Options>
fan_options read_fan_options(const Options& o) {
  fan_options f;
  if (o.has("mode")) f.mode = checked_mode<Reader>(o.text("mode"), o.name("mode"));
  f.threads = o.threads("threads", 1);
  if (o.has("max_hops")) f.max_hops = o.whole("max_hops", 1, MAX_HOPS);
  if (o.has("points")) f.points = o.flag("points");
  return f;
}

}  // namespace detail

// pellac_fan(hs, elev, f, dh, dr, grid [, opts]).
template <class Reader>
fan_request read_fan_request(const Reader& in) {
  const double hs = in.single(1, "input 1 (hs)");
  std::vector<double> elev = in.vector_of(2, "input 2 (elev)");
  std::vector<double> f = in.vector_of(3, "input 3 (f)");
  density_grid grid = detail::read_grid_inputs(in);
  const auto o = in.options(7, {"mode", "threads", "max_hops", "points"});
  return {hs, std::move(elev), std::move(f), std::move(grid), detail::read_fan_options<Reader>(o)};
}

// pellac_link(hs, D, f, dh, dr, grid [, opts]).
template <class Reader>
link_request read_link_request(const Reader& in) {
  const double hs = in.single(1, "input 1 (hs)");
  const double distance = in.single(2, "input 2 (D)");
  std::vector<double> f = in.vector_of(3, "input 3 (f)");
  density_grid grid = detail::read_grid_inputs(in);
  const auto o =
      in.options(7, {"mode", "threads", "max_hops", "points", "hops", "elevations", "tolerance"});
  link_options options;
  options.fan = detail::read_fan_options<Reader>(o);
  if (o.has("hops")) options.hops = checked_hops<Reader>(o.vector("hops"), o.name("hops"));
  if (o.has("elevations")) options.elevations = o.vector("elevations");
  if (o.has("tolerance")) options.tolerance = o.scalar("tolerance");
  return {hs, distance, std::move(f), std::move(grid), std::move(options)};
}

}  // namespace pellac
