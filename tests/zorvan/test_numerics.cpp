// Bessel function, antenna pattern, ground loss and Simpson phase.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "kernels/numerics.h"

namespace zorvan {
namespace {

environment sea_environment(std::vector<double> heights, std::vector<double> values) {
  inputs in;
  in.frequency_mhz = 3000;
  in.terrain_count = 2;
  in.terrain = {0, 0, 4, 80, 0, 60000, 0, 4, 80, 0};
  in.level_count = static_cast<int>(heights.size());
  in.level_heights = std::move(heights);
  in.level_values = std::move(values);
  return build_environment(in);
}

TEST(ScaledBesselI0, FollowsTheFunctionOnBothBranches) {
  EXPECT_EQ(scaled_bessel_i0(0), 1.0);
  // Both polynomial fits are good to about 2e-7 relative (3e-7 far out, where
  // the single-precision u^3 coefficient shows).
  for (double x : {0.1, 1.0, 3.0, 3.75, 3.7500001, 5.0, 10.0, 50.0, 700.0}) {
    const double exact = std::exp(-x) * std::cyl_bessel_i(0.0, x);
    EXPECT_NEAR(scaled_bessel_i0(x) / exact, 1, 4e-7) << x;
  }
  EXPECT_NEAR(scaled_bessel_i0(3.75), scaled_bessel_i0(std::nextafter(3.75, 4.0)), 1e-8);
}

TEST(PatternGain, IsotropicTableAndClamps) {
  environment env = sea_environment({0, 100}, {330, 342});
  for (double angle : {-10.0, 0.0, 90.0, 180.0, 200.0}) EXPECT_EQ(pattern_gain(angle, env), 1);
  EXPECT_EQ(reference_field(3000, env).real(), 0);

  env.constants.pattern_count = 181;  // one entry per degree, entry i = i
  env.pattern_gains.resize(181);
  for (int i = 0; i < 181; ++i) env.pattern_gains[i] = i + 1;
  struct { double angle, gain; } cases[] = {
      {90.5, 91.5}, {0, 1}, {-10, 1}, {180, 181}, {200, 181}, {45.25, 46.25}};
  for (const auto& c : cases) EXPECT_NEAR(pattern_gain(c.angle, env), c.gain, 1e-12) << c.angle;

  // A count beyond the table reads only the table; one entry is used everywhere.
  env.constants.pattern_count = 1000;
  EXPECT_TRUE(std::isfinite(pattern_gain(180, env)));
  env.constants.pattern_count = 1;
  EXPECT_EQ(pattern_gain(33, env), 1);
  env.pattern_gains = {0.25};
  EXPECT_EQ(pattern_gain(33, env), 0.25);
}

TEST(GroundLossAngle, PlaneWavesAndZeroFields) {
  const environment env = sea_environment({0, 100}, {330, 342});
  const double f = 3000, lambda = 0.1, k = TWO_PI / lambda;
  const complex ref = reference_field(f, env);

  const ground_loss flat = ground_loss_angle(f, ref, ref, 0.01, env);
  EXPECT_EQ(flat.angle, 0);
  EXPECT_NEAR(flat.loss, 0, 1e-10);

  // A wave arriving at elevation alpha varies as exp(i k sin(alpha) z).
  for (double alpha : {0.001, 0.01, -0.02}) {
    const double dz = 1e-4;
    const complex f1 = 0.5 * ref * std::exp(complex(0, k * std::sin(alpha) * 0));
    const complex f2 = 0.5 * ref * std::exp(complex(0, k * std::sin(alpha) * dz));
    const ground_loss g = ground_loss_angle(f, f1, f2, dz, env);
    EXPECT_NEAR(g.angle, std::atan(std::sin(alpha)), 1e-6) << alpha;
    EXPECT_NEAR(g.loss, 20 * std::log10(2.0), 1e-6) << alpha;
  }

  const ground_loss none = ground_loss_angle(f, 0, 0, 0.01, env);
  EXPECT_TRUE(std::isnan(none.angle));
  EXPECT_EQ(none.loss, -20 * std::log10(4.999999980020986e-13));
  EXPECT_GT(none.loss, 246);
}

TEST(SimpsonPhase, ConstantIndexAndPrecomputedHeight) {
  const environment flat = sea_environment({0, 100, 1000}, {330, 330, 330});
  const double n = 1 + 9.999999974752427e-07 * 330;
  struct { double a, e, dz; int k; } cases[] = {
      {0, 1000, 10, 10}, {1000, 0, 10, 10}, {0, 5, 10, 1}, {20, 20, 10, 1}, {0, 1234.5, 3, 41}};
  for (const auto& c : cases) {
    const double want = n * std::fabs(c.e - c.a) *
                        (0.3333333432674408 + c.k * 1.3333333730697632 +
                         (c.k - 1) * 0.6666666865348816 + 0.3333333432674408) / (2 * c.k);
    EXPECT_NEAR(simpson_phase(50, c.a, c.e, c.dz, flat), want, 1e-12 * (1 + want)) << c.a << " " << c.e;
  }
  EXPECT_EQ(simpson_phase(50, 20, 20, 10, flat), 0);
  EXPECT_GT(simpson_phase(50, 0, 1000, 10, flat), n * 1000);

  // A ducted atmosphere that changes along the path: the precomputed height
  // part gives the same bits.
  environment duct = sea_environment({15, 50, 200, 1000}, {330, 335.9, 353.6, 448});
  for (int k = 1; k <= 4; ++k) duct.refr.values[2 * (k - 1) + 1] += 2.0 * k;
  duct.refr.heights[1] = 25;
  for (double z : {0.0, 3.0, 40.0, 700.0}) {
    const height_refractivity h = refractivity_at_height(z, duct);
    for (double e : {0.0, 7.5, 3000.0, 70000.0}) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(simpson_phase(h, 100, e, 2.5, duct)),
                std::bit_cast<std::uint64_t>(simpson_phase(z, 100, e, 2.5, duct)))
          << z << " " << e;
    }
  }
  // Degenerate step sizes still give a defined interval count.
  EXPECT_TRUE(std::isfinite(simpson_phase(1, 0, 10, 1e300, flat)));
  EXPECT_TRUE(std::isfinite(simpson_phase(1, 0, 10, NAN, flat)));
}

}  // namespace
}  // namespace zorvan
