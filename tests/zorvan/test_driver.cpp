#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <vector>

#include "driver.h"
#include "march_fixtures.h"
#include "sea_references.h"
#include "point_loss.h"

namespace zorvan {
namespace {

using testing::problem;
using testing::sea_path;
using testing::terrain_point;

double at(const std::vector<double>& grid, const inputs& in, int row, int column) {
  return grid[static_cast<std::size_t>(column - 1) * static_cast<std::size_t>(in.range_count) +
              static_cast<std::size_t>(row - 1)];
}

// Height step of the march from the duct scales: evaporation ducts and the
// base of a trapping layer (levels 3..K-1 only) set one scale, the terrain
// spread about the antenna the other, each kept within [L_lo, L_hi].
TEST(DriverSizing, HeightStepFromDuctsAndTerrain) {
  const double lambda = 0.1;  // 3000 MHz
  const double l_lo = std::sqrt(2000.0 * lambda);
  const double l_hi = std::sqrt(60000.0 * lambda / 2.0);
  const std::vector<terrain_point> sea = {{0, 0}, {60000, 0}};
  const std::vector<terrain_point> low = {{0, 0.1}, {60000, 0.10000000149011612}};
  const std::vector<terrain_point> hills = {{0, 0}, {30000, 40}, {60000, 10}};
  const double spread = std::sqrt(((40.0 - 20) * (40.0 - 20) + (10.0 - 20) * (10.0 - 20)) / 2.0);
  struct sizing_case {
    const char* name;
    std::vector<terrain_point> terrain;
    std::vector<double> heights, values;
    double expected;
  };
  const std::vector<sizing_case> cases = {
      {"sea, no duct", sea, {0, 1000}, {330, 448}, l_lo},
      {"heights at 0.1 m count as sea", low, {0, 1000}, {330, 448}, l_lo},
      {"evaporation duct", sea, {12, 1000}, {330, 448}, std::sqrt(2 * 12.0 * l_lo)},
      {"trapping layer at level 3", sea, {0, 20, 40, 1000}, {330, 335, 320, 420},
       std::sqrt(0.75 * 40 * l_lo)},
      {"no trapping layer below 4 levels", sea, {0, 20, 40}, {330, 335, 320}, l_lo},
      {"a minimum at the top level is no layer", sea, {0, 20, 40, 1000}, {330, 335, 340, 300},
       l_lo},
      {"terrain spread", hills, {0, 1000}, {330, 448}, std::sqrt(l_lo * spread)},
      {"duct scale capped at L_hi", sea, {200, 1000}, {330, 448}, std::sqrt(l_hi * l_lo)},
  };
  for (const sizing_case& c : cases) {
    SCOPED_TRACE(c.name);
    const inputs in = problem(20, 1, 3000, c.terrain, 4, 70, 0, c.heights, c.values, 60000, 300,
                              200, 100);
    EXPECT_NEAR(size_march(in, build_environment(in)).height_step, c.expected, 1e-12);
  }
}

TEST(DriverSizing, PlaneCapacityCoversEveryTerrainPoint) {
  std::vector<terrain_point> many;
  for (int j = 0; j < 400; ++j) many.push_back({j * 25.0, 0});
  const inputs in = problem(20, 1, 10, many, 4, 70, 0, {0, 1000}, {330, 448}, 2000, 50, 5, 5);
  const march_sizes m = size_march(in, build_environment(in));
  EXPECT_LT(std::trunc(2 * 2000 / m.range_step), 401);
  EXPECT_EQ(m.plane_capacity, 401);
}

TEST(DriverSizing, UnallocatableMarchIsOutOfMemory) {
  // Ten million planes of 100 heights each; a profile of 4e8 samples; a grid
  // of 1e10 points: each is refused before anything is allocated.
  const inputs far = sea_path(20, 3000, 0, 1e9, 300, 2, 100);
  EXPECT_THROW(loss_grid_driver(far, build_environment(far)), std::bad_alloc);
  const inputs tall = sea_path(20, 3000, 0, 1000, 1e7, 2, 2);
  EXPECT_THROW(loss_grid_driver(tall, build_environment(tall)), std::bad_alloc);
  inputs wide = sea_path(20, 3000, 0, 1000, 300, 100000, 100000);
  EXPECT_THROW(loss_grid_driver(wide, build_environment(wide)), std::bad_alloc);
}

// 260 exactly on and below the ground (the first column over land included),
// every other value within [0, 246]; the same inputs give the same grid.
TEST(DriverGrid, BelowGroundAndRangeOfLosses) {
  const inputs in = problem(30, 2, 300, {{0, 5}, {2000, 60}, {3000, 20}, {5000, 0}}, 0.01, 15,
                            0.5, {0, 1000}, {330, 448}, 5000, 100, 11, 11);
  const environment env = build_environment(in);
  const std::vector<double> grid = loss_grid_driver(in, env);
  int below = 0;
  for (int j = 1; j <= in.range_count; ++j) {
    const double x = (j - 1) * in.max_range / (in.range_count - 1);
    const double g = terrain_at(x, env).height;
    for (int i = 1; i <= in.height_count; ++i) {
      const double z = (i - 1) * in.max_height / (in.height_count - 1);
      const double v = at(grid, in, j, i);
      if (z <= g - 1e-20) {
        EXPECT_EQ(v, 260.0) << j << "," << i;
        ++below;
      } else {
        EXPECT_GE(v, 0.0) << j << "," << i;
        EXPECT_LE(v, 246.0) << j << "," << i;
      }
    }
  }
  EXPECT_GT(below, 10);
  EXPECT_EQ(loss_grid_driver(in, env), grid);
}

// Losses below 0 and not-a-number losses are stored as 0. Next to a low
// antenna over the sea the direct and the sea-reflected ray (vertical
// polarisation) add up to more than the reference field: a negative loss.
// A frequency that is not a number makes every loss not a number.
TEST(DriverGrid, NegativeAndNaNLossesAreStoredAsZero) {
  const inputs near = problem(0.05, 2, 300, {{0, 0}, {1000, 0}}, 4, 70, 0, {0, 1000}, {330, 448},
                              10, 0.05, 2, 2);
  const environment env = build_environment(near);
  const point_context ctx(near.tx_height, near.frequency_mhz, near.polarisation,
                          size_march(near, env).height_step, env);
  ASSERT_LT(point_field(0.1, 0.05, ctx).loss, 0.0);  // the fallback taken at range 0
  EXPECT_EQ(at(loss_grid_driver(near, env), near, 1, 2), 0.0);

  const inputs nan = problem(30, 1, NAN, {{0, 5}, {1000, 5}}, 0.01, 15, 0, {0, 1000}, {330, 448},
                             1000, 100, 3, 3);
  const std::vector<double> grid = loss_grid_driver(nan, build_environment(nan));
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(at(grid, nan, j, 1), 260.0);
    EXPECT_EQ(at(grid, nan, j, 2), 0.0);
    EXPECT_EQ(at(grid, nan, j, 3), 0.0);
  }
}

// Over a flat smooth sea in a standard atmosphere the line-of-sight field is
// the direct ray plus the sea-reflected ray over an Earth of radius
// 1e6 / 0.118 m (sea_references.h).
TEST(DriverPhysics, FlatSeaFollowsTwoRayInterference) {
  const double f = 1000, ht = 30, X = 6000, H = 150;
  inputs in = problem(ht, 1, f, {{0, 0}, {20000, 0}}, 4, 70, 0, {0, 1000}, {330, 448}, X, H, 13, 16);
  const std::vector<double> grid = loss_grid_driver(in, build_environment(in));
  const testing::two_ray_pattern rays{ht, 300 / f, testing::EFFECTIVE_RADIUS, testing::ground_permittivity(70, 4, f)};
  int checked = 0;
  for (int j = 7; j <= in.range_count; ++j) {  // 2.5 to 6 km
    const double x = (j - 1) * X / (in.range_count - 1);
    for (int i = 2; i <= in.height_count; ++i) {
      const double z = (i - 1) * H / (in.height_count - 1);
      // Skip points within 100 m (in range) of a null of the interference.
      bool near_null = false;
      for (double dx = -99; dx <= 99 && !near_null; dx += 1)
        near_null = rays.loss(x + dx, z) > rays.loss(x + dx - 1, z) &&
                    rays.loss(x + dx, z) > rays.loss(x + dx + 1, z);
      const double here = rays.loss(x, z);
      if (near_null) continue;
      EXPECT_NEAR(at(grid, in, j, i), here, 1.0) << "x " << x << " z " << z;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
}

// A 20 m evaporation duct traps a 10 GHz field near the sea: far below the
// horizon of a 10 m antenna the loss at 5 to 15 m is at least 20 dB lower
// than without the duct.
TEST(DriverPhysics, EvaporationDuctLowersLossBeyondHorizon) {
  const inputs ducted = sea_path(10, 10000, 20, 80000, 15, 9, 4);
  const inputs plain = sea_path(10, 10000, 0, 80000, 15, 9, 4);
  const std::vector<double> with_duct = loss_grid_driver(ducted, build_environment(ducted));
  const std::vector<double> without = loss_grid_driver(plain, build_environment(plain));
  for (const int row : {6, 9}) {      // 50 and 80 km
    for (const int column : {2, 3, 4}) {  // 5, 10 and 15 m
      SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
      EXPECT_GE(at(without, plain, row, column) - at(with_duct, ducted, row, column), 20.0);
    }
  }
}

}  // namespace
}  // namespace zorvan
