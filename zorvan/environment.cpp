// The working tables of a Zorvan call.
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <stdexcept>

#include "environment.h"
#include "environment_checks.h"

namespace zorvan {

namespace {

// Conversion of the ground constants: the complex permittivity of the ground
// at f MHz is e - i 60 lambda s = e - i 18000 s / f (s in S/m, ITU-R P.527);
// the normalised surface impedance is the inverse of its principal square
// root (Leontovich's boundary condition).
constexpr double CONDUCTIVITY_FACTOR = 18000.0;  // (S/m)^-1 MHz

}  // namespace

environment build_environment(const inputs& in) {
  std::string problem = check_terrain(in);
  if (problem.empty()) problem = check_levels(in);
  if (!problem.empty()) throw std::invalid_argument(problem);

  environment env;
  const int m = in.terrain_count;
  env.terrain.count = m;
  env.terrain.data.assign(TERRAIN_ROWS * static_cast<std::size_t>(m), 0.0);
  for (int j = 1; j <= m; ++j) {
    const double* point = &in.terrain[5 * static_cast<std::size_t>(j - 1)];
    const double conductivity = std::fabs(point[2]);
    const double permittivity = std::fabs(point[3]);
    const complex eps(permittivity, -(CONDUCTIVITY_FACTOR * conductivity / in.frequency_mhz));
    const complex n = std::sqrt(eps);
    const double n2 = n.real() * n.real() + n.imag() * n.imag();
    env.terrain.range(j) = point[0];
    env.terrain.height(j) = point[1];
    env.terrain.table_height(j) = point[1];
    env.terrain.impedance_re(j) = n.real() / n2;
    env.terrain.impedance_im(j) = -n.imag() / n2;
    env.terrain.roughness(j) = point[4];
  }

  // The same atmosphere at both ends of the path.
  const int k = in.level_count;
  refractivity& r = env.refr;
  r.profiles = 2;
  r.levels = k;
  r.values.resize(2 * static_cast<std::size_t>(k));
  r.heights.resize(2 * static_cast<std::size_t>(k));
  for (std::size_t level = 0; level < static_cast<std::size_t>(k); ++level) {
    for (std::size_t p = 0; p < 2; ++p) {
      r.values[2 * level + p] = in.level_values[level];
      r.heights[2 * level + p] = in.level_heights[level];
    }
  }
  r.ranges = {env.terrain.range(1), env.terrain.range(m)};

  env.constants.terrain_count = m;
  env.constants.profile_count = 2;
  env.constants.level_count = k;
  env.constants.pattern_count = 0;
  env.constants.sea_waves = {};
  env.pattern_gains.clear();
  return env;
}

}  // namespace zorvan
