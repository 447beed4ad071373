// The threaded and batched paths give the bits of the plain ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "march.h"
#include "fft.h"
#include "march_fixtures.h"
#include "numerics.h"

namespace zorvan {
namespace {

using testing::problem;

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

std::vector<complex> noise(std::size_t n, double amplitude, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-amplitude, amplitude);
  std::vector<complex> v(n);
  for (complex& c : v) c = {u(gen), u(gen)};
  return v;
}

// Finite inputs take the unchecked butterflies; a NaN, an infinity or a
// part near overflow takes the checked ones, whose products must still be
// those of std::complex (inf - inf gives NaN parts and the library call).
// Three threads split the early stages into runs of a count that is not a
// power of two, of unequal widths.
TEST(FftPlan, PooledAndPlainTransformsGiveTheDirectBits) {
  for (const unsigned threads : {4u, 3u}) {
    work_pool pool(threads);
    const double inf = std::numeric_limits<double>::infinity();
    struct input_case {
      const char* name;
      int m;
      std::size_t at;
      complex value;
    };
    const input_case cases[] = {
        {"finite, tiles", 14, 0, 0.0},       {"finite, small", 7, 0, 0.0},
        {"finite, odd bits", 15, 0, 0.0},    {"infinite part", 13, 77, {inf, 1.0}},
        {"NaN part", 13, 4000, {1.0, std::nan("")}}, {"near overflow", 14, 9, {1e300, -1e300}},
        // Early-stage runs done in several parts; a part beyond the unchecked
        // range (but far from overflow) in the second part of run 0.
        {"finite, runs in parts", 17, 0, 0.0},     {"huge part in a run's part", 17, 300, {1e200, -1e200}},
    };
    for (const input_case& c : cases) {
      for (const int sign : {+1, -1}) {
        std::vector<complex> direct = noise(std::size_t{1} << c.m, 3.0, static_cast<unsigned>(c.m));
        if (c.value != 0.0) direct[c.at] = c.value;
        const std::vector<complex> input = direct;
        std::vector<complex> plain = direct, pooled = direct;
        unitary_fft(direct.data(), c.m, sign);
        const fft_plan plan(c.m, sign);
        plan.execute(plain.data());
        plan.execute(pooled.data(), pool);
        EXPECT_TRUE(same_bits(direct, plain)) << c.name << " sign " << sign;
        EXPECT_TRUE(same_bits(direct, pooled)) << c.name << " sign " << sign << " threads " << threads;
        // The product after the transform, fused or as a loop of its own.
        const std::vector<complex> by = noise(direct.size(), 2.0, 99);
        std::vector<complex> fused = input, fused_pooled = input;
        plan.execute(fused.data(), {by.data(), 1.5});
        plan.execute(fused_pooled.data(), pool, {by.data(), 1.5});
        for (std::size_t i = 0; i < direct.size(); ++i) direct[i] = (direct[i] * 1.5) * by[i];
        EXPECT_TRUE(same_bits(direct, fused)) << c.name << " sign " << sign;
        EXPECT_TRUE(same_bits(direct, fused_pooled)) << c.name << " sign " << sign << " threads " << threads;
      }
    }
  }
}

// Two different profiles with a duct that changes along the path, heights
// through every level, and intervals within, across and beyond the
// profiles (the last with more abscissas than the rule holds).
TEST(SimpsonPhases, RuleGivesTheBitsOfEachHeight) {
  environment env = build_environment(
      problem(20, 1, 3000, {{0, 0}, {50000, 0}}, 4, 70, 0, {12, 40, 300, 1000},
              {330, 336, 360, 448}, 50000, 300, 2, 11));
  env.refr.ranges[1] = 20000;
  for (int k = 1; k <= env.refr.levels; ++k) env.refr.values[static_cast<std::size_t>(k - 1) * 2 + 1] += 3.0 * k;
  env.refr.heights[1] = 25;  // duct height of profile 2
  std::vector<height_refractivity> heights;
  for (double z = 0.05; z < 1100; z *= 1.7) heights.push_back(refractivity_at_height(z, env));
  struct interval {
    double a, e, step;
  };
  for (const interval& iv : {interval{100, 140, 5}, interval{19000, 21000, 0.5},
                             interval{30000, 30010, 1}, interval{60000, 40000, 0.5}}) {
    const simpson_rule rule(iv.a, iv.e, iv.step, env);
    std::vector<double> batch, single;
    for (const height_refractivity& h : heights) {
      batch.push_back(rule.phase(h));
      single.push_back(simpson_phase(h, iv.a, iv.e, iv.step, env));
    }
    EXPECT_TRUE(same_bits(batch, single)) << iv.a << " to " << iv.e;
  }
}

// A march large enough for the pooled transforms (N = 8192) over hilly
// land, so that the ground weights change from plane to plane, then level
// land, where the image is reflected in the spectrum: every thread count
// gives the bits of one thread.
TEST(MarchThreads, FieldIndependentOfThreadCount) {
  std::vector<testing::terrain_point> hills;
  for (int j = 0; j <= 40; ++j) {
    const double x = 250.0 * j;
    hills.push_back({x, 30 + 20 * std::sin(std::min(x, 6000.0) / 900)});
  }
  const environment env = build_environment(
      problem(40, 2, 600, hills, 0.01, 15, 0.5, {5, 50, 200, 1000}, {330, 335.9, 353.6, 448},
              10000, 400, 2, 11));
  march_settings s;
  s.frequency_mhz = 600;
  s.tx_height = 40;
  s.polarisation = 2;
  s.max_range = 10000;
  s.range_step = 400;
  s.height_step = 1;
  s.plane_capacity = 40;
  s.domain_top = 1000;
  s.output_height_step = 60;
  s.output_heights = 30;
  s.output_ranges = 33;  // rows 312.5 m apart, most between planes
  march_output one;
  march_field(s, env, one, 1);
  ASSERT_GE(one.sample_count, 2048);  // N = 8192
  ASSERT_GT(std::count(one.row_solved.begin(), one.row_solved.end(), 1), 20);
  // Powers of two and others, and more threads than cores.
  for (const unsigned threads : {2u, 3u, 5u, 8u, 15u, 24u}) {
    march_output many;
    march_field(s, env, many, threads);
    EXPECT_EQ(many.plane_count, one.plane_count);
    EXPECT_TRUE(same_bits(many.field.data, one.field.data)) << threads;
    EXPECT_TRUE(same_bits(many.plane_loss, one.plane_loss)) << threads;
    EXPECT_TRUE(same_bits(many.plane_angle, one.plane_angle)) << threads;
    EXPECT_TRUE(same_bits(many.row_field.data, one.row_field.data)) << threads;
  }
}

}  // namespace
}  // namespace zorvan
