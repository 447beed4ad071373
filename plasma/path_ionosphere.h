// What another module takes from the ionosphere model: the plasma-frequency
// grid along a great-circle path (the caller says where and when, the model
// makes its own request), the foF2 and M(3000)F2 maps at a point (ccir_map)
// and the model's options.
#pragma once

#include <vector>

#include "ccir_map.h"
#include "interrupt_poll.h"
#include "magnetic_field.h"
#include "model_options.h"

namespace plasma {

struct path_grid_inputs {
  double lon0 = 0.0, lat0 = 0.0;  // start of the path, degrees
  double az = 0.0;                // bearing, degrees clockwise from north
  double r = 0.0;                 // sunspot number
  int month = 1;
  double hour = 0.0;  // UT, h: the model's time is the nearest minute
  double dr = 0.0;    // km
  int nr = 0;         // columns
  double dh = 0.0;    // km
  int nh = 0;         // rows, row 1 on the ground
  model_options options;
};

// The grid (nh x nr, column-major, MHz) as plasma itself fills it.
std::vector<double> path_grid(const path_grid_inputs& in, const radioprop::interrupt_poll& poll = {});

}  // namespace plasma
