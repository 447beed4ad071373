// Reading a volume of plasma_volume from the MEX host, and the wave option,
// for the entries that trace rays in three dimensions.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gateway.h"
#include "magnetoionic.h"
#include "structs.h"
#include "volume.h"

namespace pellac::mex {

// Field `name` of the volume struct: a real double array of n values (n = 0:
// a vector of any length), copied.
inline std::vector<double> volume_field(const mxArray* v, const std::string& input, const char* name, std::size_t n) {
  const std::string what = std::string("v.") + name;
  std::optional<std::vector<double>> values = host::field_values(v, name, what);
  if (!values) host::gateway::fail(input + " must be a volume of plasma_volume: it has no field " + name);
  if (n > 0 && values->size() != n)
    host::gateway::fail(what + " must hold " + std::to_string(n) + " values (lat x lon x height), not " +
                        std::to_string(values->size()));
  return std::move(*values);
}

inline plasma::volume_axis volume_axis_field(const mxArray* v, const std::string& input, const char* name) {
  const std::vector<double> values = volume_field(v, input, name, 0);
  const plasma::axis_check c = plasma::equal_steps(values, plasma::MIN_VOLUME_AXIS_POINTS);
  if (c.problem) host::gateway::fail(std::string("v.") + name + " " + c.problem);
  return c.axis;
}

inline plasma::ionosphere_volume read_volume(const mxArray* v, const std::string& input) {
  if (v == nullptr || !mxIsStruct(v) || mxGetNumberOfElements(v) != 1)
    host::gateway::fail(input + " must be a volume of plasma_volume (a 1 x 1 struct)");
  plasma::ionosphere_volume vol;
  vol.grid = {volume_axis_field(v, input, "lat"), volume_axis_field(v, input, "lon"),
              volume_axis_field(v, input, "height")};
  const std::size_t n = vol.grid.points();
  vol.fp = volume_field(v, input, "fp", n);
  vol.b_north = volume_field(v, input, "b_north", n);
  vol.b_east = volume_field(v, input, "b_east", n);
  vol.b_down = volume_field(v, input, "b_down", n);
  const std::vector<double> c = volume_field(v, input, "collisions", 6);
  vol.collisions = {c[0], c[1], c[2], c[3], c[4], c[5]};
  return vol;  // the medium checks the rest
}

// opts.wave: 'O', 'X' or 'none'; `allowed` lists the values in the message.
inline wave_mode wave_option(const host::option_struct& o, const char* allowed = "'O', 'X' or 'none'") {
  const std::string w = o.text("wave");
  if (w == "O") return wave_mode::ordinary;
  if (w == "X") return wave_mode::extraordinary;
  if (w != "none") host::gateway::fail(o.name("wave") + " must be " + allowed + ", not '" + w + "'");
  return wave_mode::none;
}

}  // namespace pellac::mex
