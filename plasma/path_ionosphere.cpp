#include "path_ionosphere.h"

#include <cmath>
#include <cstddef>
#include <memory>

#include "plasma_grid.h"

namespace plasma {

std::vector<double> path_grid(const path_grid_inputs& in, const radioprop::interrupt_poll& poll) {
  grid_request q{};
  q.lon0 = in.lon0;
  q.lat0 = in.lat0;
  q.az = in.az;
  q.r = in.r;
  q.k = ACTIVITY_INDEX;
  q.month = in.month;
  // UT to the nearest minute, carried into the hour (12.9999 h is 13:00).
  const int minutes = static_cast<int>(std::floor(in.hour * 60.0 + 0.5));
  q.hour = minutes / 60;
  q.minute = minutes % 60;
  q.dr = in.dr;
  q.nr = in.nr;
  q.nh = in.nh;
  q.dh = in.dh;
  q.h0 = BASE_HEIGHT_KM;
  q.options = in.options;
  std::vector<double> grid(static_cast<std::size_t>(in.nr) * static_cast<std::size_t>(in.nh));
  auto ws = std::make_unique<profile_workspace>();
  fill_plasma_grid(q, grid.data(), *ws, poll);
  return grid;
}

}  // namespace plasma
