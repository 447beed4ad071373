// The range planes of the march: where the terrain asks for one (extrema,
// the first drop below the antenna site, jumps in ground properties, the
// last point) and regular steps between.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "march.h"

namespace zorvan {
namespace {

constexpr double JUMP_RANGE = 9.999999747378752e-05;   // m: two points closer than this form a jump
// Change of either part of the normalised surface impedance between two
// such points that makes the jump a breakpoint.
constexpr double JUMP_IMPEDANCE = 0.009999999776482582;
constexpr double PLANE_MERGE = 0.009999999776482582;   // m: a plane this close to the one before is dropped
// Breakpoints nearer the antenna than BREAKPOINT_MIN_STEPS range steps are
// dropped; the last one is followed by max_range unless within
// LAST_PLANE_SLACK_STEPS steps of it (0.8 and 0.1 in single precision).
constexpr double BREAKPOINT_MIN_STEPS = 0.800000011920929;
constexpr double LAST_PLANE_SLACK_STEPS = 0.10000000149011612;

// Terrain extrema, the first drop below the antenna site, ground-property
// jumps and the last point: the ranges where a plane should fall.
std::vector<double> breakpoints_of(const march_settings& s, const environment& env,
                                   double& highest_terrain) {
  const terrain_table& t = env.terrain;
  const int M = t.count;
  std::vector<double> smoothed(static_cast<std::size_t>(std::max(M, 0)) + 1, 0.0);
  std::vector<double> bp(static_cast<std::size_t>(std::max(M, 0)) + 1, -1000.0);
  auto h = [&](int k) -> double& { return smoothed[static_cast<std::size_t>(k)]; };
  auto at = [&](int k) -> double& { return bp[static_cast<std::size_t>(k)]; };

  highest_terrain = -10000.0;
  int n = 0;
  while (n + 1 <= M && t.range(n + 1) <= s.max_range) {
    ++n;
    h(n) = t.height(n);
    highest_terrain = std::max(highest_terrain, h(n));
  }

  // Three-point smoothing, each point using the smoothed one before it.
  if (n >= 1) h(1) = 0.25 * h(1) + 0.5 * h(1) + 0.25 * (n == 1 ? h(1) : h(2));
  for (int k = 2; k <= n - 1; ++k) h(k) = 0.5 * h(k) + 0.25 * h(k + 1) + 0.25 * h(k - 1);
  if (n >= 2) h(n) = 0.5 * h(n) + 0.25 * h(n) + 0.25 * h(n - 1);

  for (int k = 2; k <= n - 1; ++k) {
    if ((h(k) > h(k - 1) && h(k) > h(k + 1)) || (h(k) < h(k - 1) && h(k) < h(k + 1)))
      at(k) = t.range(k);
  }
  for (int k = 2; k <= M; ++k) {
    if (t.height(k) <= t.height(1) - 0.5 * s.output_height_step && t.range(k) > 0.25 * s.range_step) {
      at(k) = t.range(k);
      break;
    }
    if (t.range(k) > s.range_step) break;
  }
  for (int k = 2; k <= M; ++k) {
    if (std::fabs(t.range(k) - t.range(k - 1)) < JUMP_RANGE &&
        (std::fabs(t.height(k) - t.height(k - 1)) / s.domain_top > 1.0 ||
         std::fabs(t.impedance_re(k) - t.impedance_re(k - 1)) > JUMP_IMPEDANCE ||
         std::fabs(t.impedance_im(k) - t.impedance_im(k - 1)) > JUMP_IMPEDANCE))
      at(k) = t.range(k);
  }
  if (M >= 1 && at(M) < -1.0) at(M) = t.range(M);

  std::vector<double> kept;
  for (int k = 2; k <= n; ++k)
    if (at(k) > BREAKPOINT_MIN_STEPS * s.range_step) kept.push_back(at(k));
  if (kept.empty() || kept.back() < s.max_range - LAST_PLANE_SLACK_STEPS * s.range_step)
    kept.push_back(s.max_range);
  return kept;
}

}  // namespace

plane_schedule plan_planes(const march_settings& s, const environment& env) {
  const std::size_t cap = static_cast<std::size_t>(std::max(s.plane_capacity, 0));
  if (cap < 2) throw std::invalid_argument("march_field: plane capacity below 2");
  plane_schedule out;
  const std::vector<double> kept = breakpoints_of(s, env, out.highest_terrain);

  const double step = s.range_step;
  std::vector<double>& planes = out.ranges;
  double last = 0.0;
  bool full = false;
  for (const double b : kept) {
    const long long steps = truncate_index(std::fabs(b - last) / step);
    const std::size_t c0 = planes.size();
    // Planes existing before a breakpoint never change, and the list never
    // shrinks over a breakpoint: once it must reach the capacity, only the
    // regular planes below the last slot matter.
    if (steps >= 1 && c0 + static_cast<std::size_t>(steps) - 1 >= cap) {
      for (std::size_t i = 1; c0 + i <= cap - 2; ++i) planes.push_back(last + static_cast<double>(i) * step);
      full = true;
      break;
    }
    if (steps >= 1) {
      for (long long i = 1; i <= steps; ++i) planes.push_back(last + static_cast<double>(i) * step);
      last = planes.back();
    }
    if (steps >= 1 && b - last <= 0.25 * step) {
      planes.back() = b;
    } else {
      planes.push_back(b);
      if (step - b + last < 0.25 * step) last += step;
    }
    const std::size_t c = planes.size();
    if (c >= 2 && std::fabs(planes[c - 1] - planes[c - 2]) < PLANE_MERGE) planes.pop_back();
    if (planes.size() >= cap) {
      full = true;
      break;
    }
  }
  if (full) {
    planes.resize(cap - 1);
    planes[cap - 2] = s.max_range;
  }
  return out;
}

}  // namespace zorvan
