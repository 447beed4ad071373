// Spreading loss of the precise mode, from the ray tube at fixed group path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "constants.h"
#include "fan.h"
#include "layer_grid.h"

namespace pellac {
namespace {

constexpr double DH = 2.0, DR = 10.0;
constexpr std::int32_t NR = 200, NH = 300;

double free_space_db(double f, double km) { return 20.0 * std::log10(FOUR_PI * f * km / 0.3); }

fan_options mode(stepping m) {
  fan_options o;
  o.mode = m;
  o.threads = 1;
  o.max_hops = 3;
  return o;
}

TEST(TubeLoss, FreeSpaceIsTheLossOverTheStraightDistance) {
  // A point source in free space: the tube's effective distance is the
  // distance along the ray, which is the group path. Measured: 2.6e-10 dB
  // up to 45 degrees, 1.4e-8 at 70 and 4.1e-6 at 85, where the 1e-10 that
  // smooths Q weighs on (1 - p^2)^2 = cos(e)^4.
  const density_grid grid(std::vector<double>(NH * NR, 0.0), grid_geometry{0.0, DH, DR, NR, NH});
  const std::vector<double> elev = {5.0, 20.0, 45.0, 70.0, 85.0};
  const double tolerance[] = {1e-8, 1e-8, 1e-8, 5e-8, 2e-5};
  const std::vector<fan_ray> rays = trace_fan(0.0, elev, {10.0}, grid, mode(stepping::precise));
  for (std::size_t i = 0; i < elev.size(); ++i) {
    const fan_ray& r = rays[i];
    ASSERT_GT(r.points.point_count, 3);
    for (int k = 1; k < r.points.point_count; ++k)
      EXPECT_NEAR(r.points.loss[k], free_space_db(10.0, r.points.group_path[k]), tolerance[i])
          << "elevation " << r.elevation << " point " << k;
  }
}

TEST(TubeLoss, ObliqueRaysAgreeWithTheFixedRangeTube) {
  // Where the ray is far from vertical both cuts of the tube measure the same
  // width: the first landing's loss agrees with the prescribed trace's.
  // Measured: 0.004 to 0.11 dB.
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  const std::vector<double> elev = {5.0, 15.0, 30.0, 60.0};
  const std::vector<double> f = {10.0, 10.0, 10.0, 7.0};
  const auto precise = trace_fan(0.0, elev, f, grid, mode(stepping::precise));
  const auto prescribed = trace_fan(0.0, elev, f, grid, mode(stepping::prescribed));
  for (std::size_t i = 0; i < elev.size(); ++i) {
    ASSERT_FALSE(precise[i].hops.empty());
    EXPECT_NEAR(precise[i].hops[0].loss, prescribed[i].hops[0].loss, 0.2) << "elevation " << elev[i];
  }
}

TEST(TubeLoss, NearVerticalRaysKeepAFiniteLoss) {
  // The fixed-range tube of the prescribed trace grows as 1/cos(elevation)
  // and is lost (hundreds of dB, then Inf or NaN); the precise tube stays
  // within a few dB of the loss over the group path, the mirror estimate
  // of vertical incidence (measured: -1.0 dB at 88, +0.5 at 89.5). At 90
  // exactly the smoothed Q has no slope in p, the tube closes to the floor
  // of a tenth of the group path, and only finiteness is asked.
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  const std::vector<double> elev = {88.0, 89.5, 90.0};
  const std::vector<double> f = {5.0, 4.0, 4.0};
  const auto precise = trace_fan(0.0, elev, f, grid, mode(stepping::precise));
  const auto prescribed = trace_fan(0.0, elev, f, grid, mode(stepping::prescribed));
  for (std::size_t i = 0; i < elev.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "elevation " << elev[i]);
    ASSERT_EQ(precise[i].hops.size(), 3u);
    for (int k = 1; k < precise[i].points.point_count; ++k) ASSERT_TRUE(std::isfinite(precise[i].points.loss[k]));
    const hop_record& first = precise[i].hops[0];
    if (elev[i] < 90.0) {
      EXPECT_NEAR(first.loss, free_space_db(f[i], first.group_path), 1.5);
    }
    EXPECT_FALSE(prescribed[i].hops[0].loss < first.loss + 100.0);
  }
}

}  // namespace
}  // namespace pellac
