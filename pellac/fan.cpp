#include "fan.h"

#include <utility>

#include "fan_checks.h"
#include "run_tasks.h"
#include "work_pool.h"

namespace pellac {

const char* ending_name(ray_ending ending) {
  switch (ending) {
    case ray_ending::top:
      return "top";
    case ray_ending::edge:
      return "edge";
    case ray_ending::hops:
      return "hops";
    case ray_ending::steps:
      return "steps";
  }
  return "hops";
}

std::vector<fan_ray> trace_fan(double hs, const std::vector<double>& elevations,
                               const std::vector<double>& frequencies, const density_grid& grid,
                               const fan_options& options, const radioprop::interrupt_poll& poll) {
  detail::check_fan_lengths(elevations, frequencies);
  detail::check_launches(hs, elevations, frequencies, grid, "elev", false);
  detail::check_options(options);

  const std::size_t n = elevations.size() > frequencies.size() ? elevations.size() : frequencies.size();
  std::vector<fan_ray> rays(n);
  for (std::size_t i = 0; i < n; ++i) {
    rays[i].elevation = elevations[elevations.size() == 1 ? 0 : i];
    rays[i].frequency = frequencies[frequencies.size() == 1 ? 0 : i];
  }
  const trace_settings base = detail::base_settings(hs, grid, options);
  // No more threads than rays.
  const unsigned threads = detail::pool_threads(options);
  radioprop::work_pool pool(n < threads ? static_cast<unsigned>(n) : threads);
  radioprop::run_tasks(pool, n, poll, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
    trace_settings s = base;
    s.e0 = rays[i].elevation;
    s.f = rays[i].frequency;
    traced_ray t = trace_hops(s, grid, mine);
    rays[i].points = std::move(t.points);
    rays[i].hops = std::move(t.hops);
    rays[i].ending = t.ending;
  });
  return rays;
}

}  // namespace pellac
