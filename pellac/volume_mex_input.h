// Reading a volume of plasma_volume from the MEX host, and the wave option,
// for the entries that trace rays in three dimensions.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gateway.h"
#include "inputs_3d.h"
#include "magnetoionic.h"
#include "structs.h"
#include "volume.h"

namespace pellac::mex {

// The arrays of the volume struct, as plasma_volume names them; `input`
// names the struct in the messages, e.g. "input 5 (v)".
struct volume_struct {
  const mxArray* v;
  std::string input;
  std::vector<double> values(const char* name) const {
    std::optional<std::vector<double>> a = host::field_values(v, name, label(name));
    if (!a) fail(input + " must be a volume of plasma_volume: it has no field " + name);
    return std::move(*a);
  }
  std::string label(const char* name) const { return std::string("v.") + name; }
  [[noreturn]] static void fail(const std::string& message) { host::gateway::fail(message); }
};

inline plasma::ionosphere_volume read_volume(const mxArray* v, const std::string& input) {
  if (v == nullptr || !mxIsStruct(v) || mxGetNumberOfElements(v) != 1)
    host::gateway::fail(input + " must be a volume of plasma_volume (a 1 x 1 struct)");
  return pellac::read_volume(volume_struct{v, input});  // the medium checks the rest
}

// opts.wave: 'O', 'X' or 'none'; `allowed` lists the values in the message.
inline wave_mode wave_option(const host::option_struct& o, const char* allowed = "'O', 'X' or 'none'") {
  return pellac::wave_option<host::gateway>(o, allowed);
}

}  // namespace pellac::mex
