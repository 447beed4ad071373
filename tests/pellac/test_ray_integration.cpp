#include <gtest/gtest.h>

#include <cmath>

#include "constants.h"
#include "layer_grid.h"
#include "ray_integration.h"

namespace pellac {
namespace {

constexpr double F2 = 10.0 * 10.0;

TEST(Rkf45Step, FreeSpacePhasePathEqualsGroupPath) {
  const density_grid grid = testing::uniform_grid(0.0, 2.0, 10.0, 200, 300);
  plasma_probe medium(grid);
  double y[6] = {EARTH_RADIUS_KM + 1.0, std::sin(0.3), 0.0, 0.0, std::cos(0.3), 0.0};
  double tau = 0.0, step = MAX_STEP;
  for (int k = 0; k < 50; ++k) {
    rkf45_step(tau, y, 6, step, TRACE_TOLERANCE, MIN_STEP, MAX_STEP, F2, medium);
    ASSERT_NEAR(y[5], tau, 1e-12 * tau) << "step " << k;
  }
  EXPECT_GT(tau, 100.0);
}

TEST(Rkf45Step, VariationsDoNotFeedBackIntoTheRay) {
  // Through E and F layers, so that the medium acts on every term.
  const density_grid grid = testing::layered_grid(testing::DAYTIME, 2.0, 10.0, 200, 300);
  plasma_probe medium3(grid), medium6(grid);
  double y3[3] = {EARTH_RADIUS_KM + 90.0, std::sin(0.4), 0.0};
  double y6[6] = {y3[0], y3[1], y3[2], 12.0, 0.8, 5.0};
  double tau3 = 0.0, tau6 = 0.0, step3 = MAX_STEP, step6 = MAX_STEP;
  for (int k = 0; k < 60; ++k) {
    rkf45_step(tau3, y3, 3, step3, TRACE_TOLERANCE, MIN_STEP, MAX_STEP, F2, medium3);
    rkf45_step(tau6, y6, 6, step6, TRACE_TOLERANCE, MIN_STEP, MAX_STEP, F2, medium6);
    ASSERT_EQ(tau3, tau6);
    ASSERT_EQ(step3, step6);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(y3[i], y6[i]) << "component " << i << " step " << k;
  }
  EXPECT_LT(y3[1], 0.0);  // the ray turned back down
}

TEST(Rkf45Step, StepControl) {
  const density_grid grid = testing::uniform_grid(0.0, 2.0, 10.0, 200, 300);
  double y0[3] = {EARTH_RADIUS_KM + 50.0, std::sin(0.2), 0.0};

  // An easy step is taken at once and proposes ten times more, capped at h_max.
  {
    plasma_probe medium(grid);
    double y[3] = {y0[0], y0[1], y0[2]};
    double tau = 0.0, step = 0.5;
    rkf45_step(tau, y, 3, step, TRACE_TOLERANCE, MIN_STEP, MAX_STEP, F2, medium);
    EXPECT_EQ(tau, 0.5);
    EXPECT_EQ(step, 5.0);
    EXPECT_EQ(medium.requests(), 6);
    rkf45_step(tau, y, 3, step, TRACE_TOLERANCE, MIN_STEP, MAX_STEP, F2, medium);
    EXPECT_EQ(step, MAX_STEP);
  }
  // A tolerance that nothing meets: four attempts, each a tenth of the last,
  // raised to h_min; the fourth is accepted.
  {
    plasma_probe medium(grid);
    double y[3] = {y0[0], y0[1], y0[2]};
    double tau = 0.0, step = MAX_STEP;
    rkf45_step(tau, y, 3, step, 0.0, MIN_STEP, MAX_STEP, F2, medium);
    EXPECT_EQ(tau, MIN_STEP);  // attempts of 10, 1, 0.1 and 0.05 km
    EXPECT_EQ(step, MIN_STEP);
    EXPECT_EQ(medium.requests(), 1 + 4 * 5);  // the first stage is shared by the attempts
  }
}

}  // namespace
}  // namespace pellac
