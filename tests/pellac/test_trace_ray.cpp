/*
 * Traces single rays through synthetic grids and checks them against geometry, the rules that end
 * a trace, and each other. Nearly every case builds a uniform or layered density grid, sends a ray
 * through the trace helper, which fixes the tolerance and defaults the range limit and angle step,
 * and then inspects the recorded points. Point 0 is the launch; later points with height exactly
 * zero are ground contacts, which ground_points collects for the hop tests. The grid is only read,
 * which the last test relies on when several threads share one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "constants.h"
#include "layer_grid.h"
#include "ray_compare.h"
#include "trace_ray.h"

namespace pellac {
namespace {

constexpr double DH = 2.0, DR = 10.0;
constexpr std::int32_t NR = 200, NH = 300;
// Distance of the last grid column: 199 intervals of 10 km, or 1990 km.
constexpr double RANGE_LIMIT = (NR - 1) * DR;

ray_points trace(const density_grid& grid, double hs, double e0, double f,
                 double range_limit = RANGE_LIMIT, double angle_step = ANGLE_STEP) {
  return trace_ray(hs, e0, f, TRACE_TOLERANCE, range_limit, angle_step, grid);
}

std::vector<int> ground_points(const ray_points& ray) {
  std::vector<int> k;
  // Starts at 1 because a launch from the ground also has height zero but is no contact. The exact
  // comparison works since a contact is recorded with height 0, not with an interpolated one.
  for (int i = 1; i < ray.point_count; ++i)
    if (ray.height[i] == 0.0) k.push_back(i);
  return k;
}

using testing::expect_same_points;

TEST(TraceRay, FreeSpaceRayIsAStraightLineWithPhasePathEqualToGroupPath) {
  const density_grid grid = testing::uniform_grid(0.0, DH, DR, NR, NH);
  const double hs = 1.0, e0 = 20.0;
  const ray_points ray = trace(grid, hs, e0, 10.0);
  ASSERT_GT(ray.point_count, 10);
  const double r0 = EARTH_RADIUS_KM + hs;
  const double top_height = -10.0 + (NH - 2) * DH;
  EXPECT_EQ(ray.height[0], hs);
  EXPECT_EQ(ray.group_path[0], 0.0);
  // Recording stops one interval short of the top at most.
  EXPECT_GT(ray.height.back(), top_height - PATH_STEP);
  for (int k = 1; k < ray.point_count; ++k) {
    const double tau = ray.group_path[k];
    // Straight line from the start point: law of cosines and its bearing.
    const double x = tau * std::cos(e0 / DEG_PER_RAD), z = r0 + tau * std::sin(e0 / DEG_PER_RAD);
    // For tau = 100 km at 20 degrees, x is 94.0 km and z is r0 + 34.2 km; the Earth's curvature
    // adds about 0.7 km to the height.
    EXPECT_NEAR(ray.height[k], std::hypot(x, z) - EARTH_RADIUS_KM, 1e-6) << "point " << k;
    EXPECT_NEAR(ray.ground_range[k], EARTH_RADIUS_KM * std::atan2(x, z), 1e-6) << "point " << k;
    EXPECT_NEAR(ray.phase_path[k], tau, 1e-12 * tau) << "point " << k;
    EXPECT_GT(ray.height[k], MIN_RECORD_HEIGHT);
  }
}

TEST(TraceRay, ReflectedRayReturnsToTheGroundAtHeightZero) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  const ray_points ray = trace(grid, 0.0, 15.0, 10.0);
  const std::vector<int> ground = ground_points(ray);
  ASSERT_GE(ground.size(), 2u);
  double last_range = 0.0;
  for (int k : ground) {
    EXPECT_EQ(ray.height[k], 0.0);
    // The contact lies between its neighbours and the ray goes up again.
    EXPECT_GT(ray.ground_range[k], last_range);
    EXPECT_GT(ray.group_path[k], ray.group_path[k - 1]);
    if (k + 1 < ray.point_count) {
      EXPECT_GT(ray.group_path[k + 1], ray.group_path[k]);
      EXPECT_GT(ray.height[k + 1], MIN_RECORD_HEIGHT);
    }
    EXPECT_TRUE(std::isfinite(ray.loss[k]) && ray.loss[k] > 0.0);
    EXPECT_GT(ray.phase_path[k], 0.0);
    EXPECT_LT(ray.phase_path[k], ray.group_path[k]);  // the ionosphere slows the group
    last_range = ray.ground_range[k];
  }
  // Shows that the range limit ended this ray; one leaving through the top would stop earlier.
  EXPECT_GT(ray.ground_range.back(), RANGE_LIMIT - PATH_STEP);
}

// Only the square of the frequency enters the ray equations, and the step control looks at the
// ground angle alone. Leaving out the variations and the phase path therefore changes no step, and
// exact equality can be asked.
TEST(TraceRay, NegativeFrequencyTracesTheSameRayWithoutLosses) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  const ray_points with = trace(grid, 0.0, 30.0, 12.0);
  const ray_points without = trace(grid, 0.0, 30.0, -12.0);
  ASSERT_EQ(with.point_count, without.point_count);
  EXPECT_EQ(with.group_path, without.group_path);
  EXPECT_EQ(with.ground_range, without.ground_range);
  EXPECT_EQ(with.height, without.height);
  EXPECT_EQ(without.phase_path, std::vector<double>(without.point_count, 0.0));
  EXPECT_EQ(without.loss, std::vector<double>(without.point_count, 0.0));
}

TEST(TraceRay, EndsAfterTenGroundContacts) {
  // A low, wide layer: short hops, far more than ten of them fit the range.
  const density_grid grid = testing::layered_grid({{6.0, 100.0, 8.0}}, DH, DR, 2000, 100);
  // The limit is 19990 km. Even for a reflection at 100 km, a 10 degree hop over flat ground is
  // 200 / tan(10) = 1134 km, so ten hops end well inside it.
  const ray_points ray = trace(grid, 0.0, 10.0, 5.0, 1999 * DR);
  const std::vector<int> ground = ground_points(ray);
  ASSERT_EQ(ground.size(), static_cast<std::size_t>(MAX_HOPS));
  EXPECT_EQ(ground.back(), ray.point_count - 1);  // nothing after the last contact
  EXPECT_LT(ray.ground_range.back(), 1999 * DR);
}

// The first step ends below ground with no earlier height to interpolate from, so the contact must
// fall on the launch point itself and the next point must already be in the air.
TEST(TraceRay, DownwardLaunchFromTheGroundReflectsAtTheStart) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  const ray_points ray = trace(grid, 0.0, -10.0, 10.0);
  ASSERT_GE(ray.point_count, 3);
  EXPECT_EQ(ray.height[1], 0.0);
  EXPECT_NEAR(ray.ground_range[1], 0.0, 1e-9);
  EXPECT_NEAR(ray.group_path[1], 0.0, 1e-9);
  EXPECT_GT(ray.height[2], MIN_RECORD_HEIGHT);
}

TEST(TraceRay, PointArraysFillUpAndTheTraceRunsOn) {
  // Every step above 10 km records: a tall free-space grid takes > 10000 steps.
  const density_grid grid = testing::uniform_grid(0.0, 30000.0, DR, NR, 6);
  // The top lies at -10 + 4 * 30000 = 119990 km and steps are at most 10 km, so about 12000 are
  // needed. An angle step of 0 lets the slightest change of direction record a point.
  const ray_points ray = trace(grid, 0.0, 89.0, 10.0, RANGE_LIMIT, 0.0);
  EXPECT_EQ(ray.point_count, MAX_POINTS);
  EXPECT_EQ(ray.height.size(), static_cast<std::size_t>(MAX_POINTS));
  EXPECT_GT(ray.steps, MAX_POINTS + 500);
  EXPECT_LT(ray.height.back(), -10.0 + 4 * 30000.0 - 1000.0);
}

TEST(TraceRay, DegenerateLaunchesGiveNaNAndStillEnd) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  struct launch {
    const char* what;
    double hs, f;
  };
  // Zero frequency divides by f squared, and in overdense plasma the refractive index is the root
  // of a negative number. The contact height is still recorded as 0, so the loop below checks path
  // and range instead.
  for (const launch& l : {launch{"zero frequency", 0.0, 0.0}, launch{"start in overdense plasma", 280.0, 5.0}}) {
    const ray_points ray = trace(grid, l.hs, 20.0, l.f);
    // A NaN height is taken for the ground: one NaN contact per hop.
    EXPECT_EQ(ray.point_count, 1 + MAX_HOPS) << l.what;
    for (int k = 1; k < ray.point_count; ++k) {
      EXPECT_TRUE(std::isnan(ray.group_path[k])) << l.what;
      EXPECT_TRUE(std::isnan(ray.ground_range[k])) << l.what;
    }
  }
}

TEST(TraceRay, ConcurrentTracesMatchSerialOnes) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  const double launches[][3] = {{0.0, 15.0, 10.0}, {0.0, 30.0, 12.0}, {1.0, 5.0, -7.0}, {0.0, 60.0, 9.0}};
  std::vector<ray_points> serial, parallel(std::size(launches));
  for (const auto& l : launches) serial.push_back(trace(grid, l[0], l[1], l[2]));
  std::vector<std::thread> threads;
  // Each thread writes only its own element of a vector sized beforehand, so no lock is needed.
  // The index is captured by value because the loop goes on changing it.
  for (std::size_t i = 0; i < std::size(launches); ++i)
    threads.emplace_back([&, i] {
      for (int repeat = 0; repeat < 20; ++repeat)
        parallel[i] = trace(grid, launches[i][0], launches[i][1], launches[i][2]);
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < std::size(launches); ++i) expect_same_points(serial[i], parallel[i]);
}

}  // namespace
}  // namespace pellac
