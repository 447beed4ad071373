// Checks of a Zorvan call's inputs, before the environment is built.
#include "environment_checks.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "lookups.h"

namespace zorvan {

namespace {

std::string point_text(std::size_t j) { return "point " + std::to_string(j); }

}  // namespace

std::string check_terrain(const inputs& in) {
  const int m = in.terrain_count;
  if (m < 2) return "input 4 (terrain count) must be at least 2";
  const std::size_t needed = 5 * static_cast<std::size_t>(m);
  if (in.terrain.size() < needed) return "input 5 must hold at least 5*M values";
  // A value that is not a number turns every loss it reaches into NaN.
  static constexpr const char* ATTRIBUTES[5] = {"range", "height", "conductivity", "permittivity",
                                                "roughness"};
  for (std::size_t j = 1; j <= static_cast<std::size_t>(m); ++j)
    for (std::size_t a = 0; a < 5; ++a)
      if (!std::isfinite(in.terrain[5 * (j - 1) + a]))
        return std::string("input 5: the ") + ATTRIBUTES[a] + " of terrain " + point_text(j) +
               " must be a finite number";
  for (std::size_t j = 2; j <= static_cast<std::size_t>(m); ++j) {
    const double before = in.terrain[5 * (j - 2)];
    const double range = in.terrain[5 * (j - 1)];
    // Equal ranges are a jump in ground properties; a range of 0 after the
    // first point would be a second transmitter site.
    if (!(range >= before))
      return "input 5: terrain ranges must not decrease (" + point_text(j) + " lies before " +
             point_text(j - 1) + ")";
    if (range == 0)
      return "input 5: only the first terrain point may lie at range 0 (" + point_text(j) +
             " does)";
  }
  return {};
}

std::string check_levels(const inputs& in) {
  const int k = in.level_count;
  if (k < 2) return "input 6 (level count) must be at least 2";
  const std::size_t needed = static_cast<std::size_t>(k);
  if (in.level_heights.size() < needed) return "input 7 must hold at least K values";
  if (in.level_values.size() < needed) return "input 8 must hold at least K values";
  for (std::size_t level = 1; level <= needed; ++level) {
    // Entry 1 of the heights is the evaporation-duct height, not a level.
    if (!std::isfinite(in.level_heights[level - 1]))
      return level == 1 ? std::string("input 7: the evaporation-duct height (value 1) must be a finite number")
                        : "input 7: level height " + std::to_string(level) + " must be a finite number";
    if (!std::isfinite(in.level_values[level - 1]))
      return "input 8: level value " + std::to_string(level) + " must be a finite number";
  }
  // Level 1 lies at 0 m; the profile interpolates between levels, so each
  // must lie above the one below it (equal heights would divide by zero).
  for (std::size_t level = 2; level <= needed; ++level) {
    const double below = level == 2 ? 0.0 : in.level_heights[level - 2];
    const double height = in.level_heights[level - 1];
    if (!(height > below)) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "input 7: level heights must increase from level 1 at 0 m: level %zu lies at %.9g m, "
                    "not above level %zu at %.9g m",
                    level, height, level - 1, below);
      return text;
    }
  }
  return {};
}

std::string check_antenna(const inputs& in, const environment& env) {
  const double ground = terrain_at(0.0, env).height;
  if (!(in.tx_height > ground)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "input 1 (ht): the antenna at %.9g m must lie above the ground at range 0 (%.9g m)",
                  in.tx_height, ground);
    return text;
  }
  return {};
}

}  // namespace zorvan
