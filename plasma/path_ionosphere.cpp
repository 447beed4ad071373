#include "path_ionosphere.h"

#include <cmath>
#include <cstddef>
#include <memory>

#include "plasma_grid.h"

namespace plasma {

std::vector<double> path_grid(const path_grid_spec& spec, const radioprop::interrupt_poll& poll) {
  grid_request q{};
  q.lon0 = spec.lon0;
  q.lat0 = spec.lat0;
  q.az = spec.az;
  q.r = spec.r;
  q.k = ACTIVITY_INDEX;
  q.month = spec.month;
  // UT to the nearest minute, carried into the hour (12.9999 h is 13:00).
  const int minutes = static_cast<int>(std::floor(spec.hour * 60.0 + 0.5));
  q.hour = minutes / 60;
  q.minute = minutes % 60;
  q.dr = spec.dr;
  q.nr = spec.nr;
  q.nh = spec.nh;
  q.dh = spec.dh;
  q.h0 = BASE_HEIGHT_KM;
  q.options = spec.options;
  std::vector<double> grid(static_cast<std::size_t>(spec.nr) * static_cast<std::size_t>(spec.nh));
  auto ws = std::make_unique<profile_workspace>();
  fill_plasma_grid(q, grid.data(), *ws, poll);
  return grid;
}

}  // namespace plasma
