// Loss at a point: the two-ray reference and point field, and the choice
// between the marched planes and the two-ray fallback.
#include <gtest/gtest.h>

#include <cmath>

#include "kernels/numerics.h"
#include "point_loss.h"

namespace zorvan {
namespace {

constexpr double F = 3000;  // MHz, lambda = 0.1 m
constexpr double LAMBDA = 0.1;
constexpr double K0 = TWO_PI / LAMBDA;

environment sea_path() {
  inputs in;
  in.frequency_mhz = F;
  in.terrain_count = 3;
  in.terrain = {0, 0, 4, 80, 0, 30000, 0, 4, 80, 0, 60000, 0, 4, 80, 0};
  in.level_count = 4;
  in.level_heights = {15, 50, 200, 1000};
  in.level_values = {330, 335.9, 353.6, 448};
  return build_environment(in);
}

TEST(PointField, ReferenceAndFreeSpace) {
  const environment env = sea_path();
  const point_context none(20, F, 0, 2.0, env);
  // The receiver of the reference itself: 0 dB (up to the log floor).
  const double d0 = 0.5 / K0;
  EXPECT_NEAR(point_field(d0, 20, none).loss, 0, 1e-11);
  EXPECT_NEAR(loss_of(none.reference, none.reference), 0, 1e-11);
  // Without the ground ray the loss is the free-space loss 20 log10(4 pi d / lambda).
  for (double x : {100.0, 1000.0, 10000.0}) {
    const double d = std::hypot(x, 30.0 - 20.0);
    EXPECT_NEAR(point_field(x, 30, none).loss, 20 * std::log10(4 * M_PI * d / LAMBDA), 1e-3) << x;
  }
  // With the isotropic antenna the weights cancel against the reference: the
  // loss does not depend on the factor lambda / sqrt(60 pi^2).
  const point_context h(20, F, 1, 2.0, env);
  EXPECT_EQ(h.reference, none.reference);
  const double two_ray = point_field(2000, 30, h).loss;
  EXPECT_GT(std::fabs(two_ray - point_field(2000, 30, none).loss), 0.1);  // interference
  // A zero field (beyond the horizon) gives the floor, just above 246 dB.
  EXPECT_EQ(point_field(1e6, 10, h).loss, -20 * std::log10(4.999999980020986e-13));
}

// Three planes at 1000, 2000 and 3000 m with 5 output heights 10 m apart. The
// marched field carries the refractive phase -k0 * integral of n from the
// first plane, so that the interpolation reproduces it.
struct planes : ::testing::Test {
  environment env = sea_path();
  point_context ctx{20, F, 1, 2.0, env};
  std::vector<double> ranges = {1000, 2000, 3000, 0};
  double amplitude[3] = {2e-3, 1e-3, 4e-4};
  plane_field field;
  void SetUp() override {
    field.capacity = 4;
    field.heights = 5;
    field.data.assign(20, complex(0, 0));
    for (int q = 1; q <= 5; ++q)
      for (int p = 1; p <= 3; ++p) {
        const double phase = -K0 * simpson_phase(10.0 * (q - 1), 1000, ranges[p - 1], 2.0, env);
        field(p, q) = std::polar(amplitude[p - 1], phase);
      }
  }
  point_result at(double x, double z, int count = 3) {
    return point_loss(x, z, field, ranges, count, 10.0, ctx);
  }
  static void same(const point_result& a, const point_result& b) {
    EXPECT_EQ(a.loss, b.loss);
    EXPECT_EQ(a.field, b.field);
  }
};

TEST_F(planes, FallsBackToTheTwoRayField) {
  same(at(1500, 200), point_field(1500, 200, ctx));   // above the cone z - h_t < 0.1 x
  same(at(1000, 20), point_field(1000, 20, ctx));     // at the first plane: no plane below
  same(at(800, 20), point_field(800, 20, ctx));
  same(at(1500, 20, 1), point_field(1500, 20, ctx));  // one plane only
  same(at(1500, 20, 0), point_field(1500, 20, ctx));
  same(at(1500, -1), point_field(1500, -1, ctx));     // below the ground
  same(at(1e-3, 20), point_field(0.10000000149011612 * LAMBDA, 20, ctx));
  // An antenna 0.25 x or more above the curved ground.
  const point_context tall(400, F, 1, 2.0, env);
  same(point_loss(1500, 400, field, ranges, 3, 10.0, tall), point_field(1500, 400, tall));
}

TEST_F(planes, InterpolatesBetweenAndBeyondThePlanes) {
  // r1: the plane below (the phase reference), zs: the column height used.
  struct { double x, z, a, r1, zs; } cases[] = {
      {1500, 20, 1.5e-3, 1000, 20},  // halfway between planes 1 and 2
      {2000, 20, 1e-3, 1000, 20},    // at plane 2: the plane below is used, w2 = 1
      {2750, 30, 5.5e-4, 2000, 30},
      {3500, 20, 1e-4, 2000, 20},    // beyond the last plane: extrapolated, w2 = 1.5
      {2200, 24, 8.8e-4, 2000, 20},  // between output heights: the nearest column
  };
  for (const auto& c : cases) {
    const point_result r = at(c.x, c.z);
    EXPECT_NEAR(std::abs(r.field), c.a, 1e-15) << c.x;
    const double want = -K0 * (simpson_phase(c.zs, 1000, c.r1, 2.0, env) +
                               simpson_phase(c.z, c.r1, c.x, 2.0, env));
    EXPECT_NEAR(std::remainder(std::arg(r.field) - want, TWO_PI), 0, 1e-6) << c.x;
    EXPECT_EQ(r.loss, loss_of(r.field, ctx.reference));
  }
  EXPECT_THROW(at(1500, 48), std::out_of_range);  // column 6 of 5
  EXPECT_THROW(at(1500, 20, 5), std::invalid_argument);
}

TEST_F(planes, ZeroFieldsHaveNoPhase) {
  field(1, 3) = 0;
  field(2, 3) = 1e-41;
  const point_result r = at(1500, 20);
  EXPECT_NEAR(std::abs(r.field), 5e-42, 1e-55);
  EXPECT_NEAR(std::remainder(std::arg(r.field) + K0 * simpson_phase(20, 1000, 1500, 2.0, env), TWO_PI),
              0, 1e-6);
}

}  // namespace
}  // namespace zorvan
