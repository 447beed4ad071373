// Input checks, working tables and the terrain and refractivity lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>

#include "environment.h"
#include "lookups.h"
#include "environment_checks.h"

namespace zorvan {
namespace {

// A call's inputs from terrain columns (range, height, conductivity,
// permittivity, roughness) and profile levels.
inputs make_inputs(const std::vector<std::array<double, 5>>& points,
                   std::vector<double> heights = {0, 100, 1000},
                   std::vector<double> values = {330, 342, 448}) {
  inputs in;
  in.tx_height = 10;
  in.polarisation = 1;
  in.frequency_mhz = 1000;
  in.terrain_count = static_cast<int>(points.size());
  for (const auto& p : points) in.terrain.insert(in.terrain.end(), p.begin(), p.end());
  in.level_count = static_cast<int>(heights.size());
  in.level_heights = std::move(heights);
  in.level_values = std::move(values);
  return in;
}

TEST(InputChecks, RejectTablesTheLookupsCannotReadSafely) {
  struct bad_case {
    const char* what;
    inputs in;
    const char* names;
  };
  inputs short_table = make_inputs({{0, 0, 1, 10, 0}, {100, 0, 1, 10, 0}});
  short_table.terrain.pop_back();
  inputs short_heights = make_inputs({{0, 0, 1, 10, 0}, {100, 0, 1, 10, 0}});
  short_heights.level_heights.pop_back();
  inputs short_values = make_inputs({{0, 0, 1, 10, 0}, {100, 0, 1, 10, 0}});
  short_values.level_values.pop_back();
  const bad_case cases[] = {
      {"one point", make_inputs({{0, 0, 1, 10, 0}}), "input 4"},
      {"fewer than 5 M values", short_table, "input 5"},
      {"decreasing ranges", make_inputs({{0, 0, 1, 10, 0}, {200, 0, 1, 10, 0}, {100, 0, 1, 10, 0}}),
       "input 5"},
      {"NaN range", make_inputs({{0, 0, 1, 10, 0}, {NAN, 0, 1, 10, 0}}), "input 5"},
      {"second point at 0", make_inputs({{0, 0, 1, 10, 0}, {0, 0, 1, 10, 0}, {100, 0, 1, 10, 0}}),
       "input 5"},
      {"0 after negative", make_inputs({{-50, 0, 1, 10, 0}, {0, 0, 1, 10, 0}}), "input 5"},
      {"one level", make_inputs({{0, 0, 1, 10, 0}, {100, 0, 1, 10, 0}}, {0}, {330}), "input 6"},
      {"short heights", short_heights, "input 7"},
      {"short values", short_values, "input 8"},
      {"level 2 at 0 m", make_inputs({{0, 0, 1, 10, 0}, {100, 0, 1, 10, 0}}, {10, 0, 1000}), "input 7"},
      {"level below 0 m", make_inputs({{0, 0, 1, 10, 0}, {100, 0, 1, 10, 0}}, {0, -5, 1000}), "input 7"},
      {"decreasing levels", make_inputs({{0, 0, 1, 10, 0}, {100, 0, 1, 10, 0}}, {0, 500, 200}), "input 7"},
  };
  for (const bad_case& c : cases) {
    std::string message = check_terrain(c.in);
    if (message.empty()) message = check_levels(c.in);
    EXPECT_NE(message.find(c.names), std::string::npos) << c.what << ": " << message;
    EXPECT_THROW(build_environment(c.in), std::invalid_argument) << c.what;
  }
  // A jump (two points at one range) away from the transmitter is allowed.
  const inputs jump = make_inputs({{0, 0, 1, 10, 0}, {100, 0, 1, 10, 0}, {100, 5, 0.01, 15, 0}});
  EXPECT_EQ(check_terrain(jump), "");
  EXPECT_EQ(check_levels(jump), "");
}

TEST(InputChecks, CountConversionsAreDefinedEverywhere) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(truncate_count(NAN, 5, 1201), 5);
  EXPECT_EQ(truncate_count(inf, 5, 1201), 1201);
  EXPECT_EQ(truncate_count(-1e300, 1, 10), 1);
  EXPECT_EQ(truncate_count(7.99, 1, 10), 7);
}

TEST(Environment, TablesFromTheInputs) {
  // Permittivity 4 without conductivity: n = 2, impedance 1/2 exactly.
  const inputs in = make_inputs({{0, 3, 0, 4, 0.5}, {100, 7, -0.01, -15, 0}, {250, 9, 0.01, 15, 1}});
  const environment env = build_environment(in);
  EXPECT_EQ(env.terrain(1, 2), 100);
  EXPECT_EQ(env.terrain(2, 1), 3);
  EXPECT_EQ(env.terrain(3, 1), 3);
  EXPECT_EQ(env.terrain(4, 1), 0.5);
  EXPECT_EQ(env.terrain(5, 1), 0.0);
  EXPECT_EQ(env.terrain(6, 1), 0.5);
  // Negative ground constants act as their absolute values.
  EXPECT_EQ(env.terrain(4, 2), env.terrain(4, 3));
  EXPECT_EQ(env.terrain(5, 2), env.terrain(5, 3));
  const complex n = std::sqrt(complex(15, -18000 * 0.01 / 1000));
  EXPECT_NEAR(env.terrain(4, 3), (1.0 / n).real(), 1e-15);
  EXPECT_NEAR(env.terrain(5, 3), (1.0 / n).imag(), 1e-15);
  EXPECT_EQ(env.refr.range(1), 0);
  EXPECT_EQ(env.refr.range(2), 250);
  for (int p = 1; p <= 2; ++p) {
    EXPECT_EQ(env.refr.height(p, 2), 100);
    EXPECT_EQ(env.refr.value(p, 3), 448);
  }
  EXPECT_EQ(env.constants.terrain_count, 3);
  EXPECT_EQ(env.constants.pattern_count, 0);
  for (const sea_wave& w : env.constants.sea_waves) EXPECT_EQ(w.amplitude, 0);
}

// The segment rule written out: every segment is tried, the last one
// containing x wins.
terrain_segment plain_segment(double x, const environment& env, bool pair_default) {
  const terrain_table& t = env.terrain;
  const int m = t.count;
  if (x > t(1, m) - 1e-10) return {m - 1, m, 1.0};
  terrain_segment s{1, pair_default ? 2 : 1, 0.0};
  for (int j = 2; j <= m; ++j) {
    if (x > t(1, j - 1) - 1e-10 && x < t(1, j) + 1e-10) {
      const double span = t(1, j) - t(1, j - 1);
      s = {j - 1, j, std::fabs(span) > 1e-10 ? (x - t(1, j - 1)) / span : 0.0};
    }
  }
  return s;
}

TEST(SegmentSearch, MatchesThePlainRuleWithJumps) {
  // Repeated ranges (jumps, one of them triple), a segment shorter than the
  // tolerance and a long flat run.
  const std::vector<double> ranges = {-20, 0.5, 10, 10, 10, 30, 30 + 4e-11, 45, 45, 60, 100, 100};
  std::vector<std::array<double, 5>> points;
  for (std::size_t j = 0; j < ranges.size(); ++j) points.push_back({ranges[j], double(j), 1, 10, 0});
  const environment env = build_environment(make_inputs(points));

  std::vector<double> xs = {-1e9, -25, NAN, 1e9};
  for (double r : ranges)
    for (double d : {-2e-10, -1e-10, -5e-11, 0.0, 5e-11, 1e-10, 2e-10, 0.25})
      xs.push_back(r + d);
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-30, 110);
  for (int i = 0; i < 500; ++i) xs.push_back(u(gen));
  std::vector<double> sorted = xs;
  std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return a < b || std::isnan(b); });
  sorted.erase(std::remove_if(sorted.begin(), sorted.end(), [](double v) { return std::isnan(v); }),
               sorted.end());

  for (bool pair : {false, true}) {
    for (double x : xs) {
      const terrain_segment want = plain_segment(x, env, pair);
      const terrain_segment got = find_segment(x, env, pair);
      EXPECT_EQ(got.lo, want.lo) << x;
      EXPECT_EQ(got.hi, want.hi) << x;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got.weight), std::bit_cast<std::uint64_t>(want.weight))
          << x;
    }
    segment_cursor cursor(env);
    for (double x : sorted) {
      const terrain_segment want = plain_segment(x, env, pair);
      const terrain_segment got = cursor.next(x, pair);
      EXPECT_EQ(got.lo, want.lo) << x;
      EXPECT_EQ(got.hi, want.hi) << x;
      EXPECT_EQ(got.weight, want.weight) << x;
    }
  }
  // A long uneven profile (clusters, gaps, repeats) scanned at equally spaced
  // ranges of several densities, as the two-ray scan does.
  std::vector<std::array<double, 5>> many;
  double r = 1;
  for (int j = 0; j < 3000; ++j) {
    many.push_back({r, 1, 1, 10, 0});
    const double gap = (j / 300) % 3 == 0 ? 0.0 : (j / 300) % 3 == 1 ? 0.5 : 40.0;
    r += (j % 7 == 3) ? 0.0 : gap * (u(gen) + 30) / 140 + 1e-3 * (j % 2);
  }
  const environment long_env = build_environment(make_inputs(many));
  for (int samples : {5, 201, 1201}) {
    segment_cursor cursor(long_env);
    const double step = (r + 50) / (samples - 1);
    for (int i = 0; i < samples; ++i) {
      const double x = -25 + i * step;
      const terrain_segment want = plain_segment(x, long_env, true);
      const terrain_segment got = cursor.next(x, true);
      ASSERT_EQ(got.lo, want.lo) << samples << " " << x;
      ASSERT_EQ(got.weight, want.weight) << samples << " " << x;
    }
  }

  // At the jump at 10 the last of the three points' segments is used.
  const terrain_segment at_jump = find_segment(10, env, false);
  EXPECT_EQ(at_jump.lo, 5);
  EXPECT_EQ(at_jump.hi, 6);
  EXPECT_EQ(at_jump.weight, 0);
}

TEST(TerrainLookups, EndsJumpsAndTheSeaRule) {
  // Land from 0 to 1000 m rising 0 -> 10 m, a jump at 1000 m to sea (both
  // ends below 1e-4 m), then a segment with heights 0 and 2e-4 (land).
  const environment env = build_environment(make_inputs({{0, 0, 0.01, 15, 1},
                                                         {1000, 10, 0.01, 15, 2},
                                                         {1000, 0, 4, 80, 0},
                                                         {2000, 5e-5, 4, 80, 0},
                                                         {3000, 2e-4, 4, 80, 0}}));
  const terrain_sample before = terrain_at(-100, env);
  EXPECT_EQ(before.height, 0);  // segment (1, 2), weight 0: still land
  EXPECT_EQ(before.slope, 10.0 / 1000);
  EXPECT_EQ(before.roughness, 1);
  const terrain_sample mid = terrain_at(500, env);
  EXPECT_EQ(mid.height, 5);
  EXPECT_EQ(mid.roughness, 1.5);
  // At the jump the segment after it (the sea, from point 3) wins.
  const terrain_sample jump = terrain_at(1000, env);
  EXPECT_EQ(jump.height, 0);
  EXPECT_EQ(jump.table_height, 0);
  EXPECT_EQ(jump.impedance_re, env.terrain(4, 3));
  const terrain_sample sea = terrain_at(1500, env);
  EXPECT_EQ(sea.height, 0);
  EXPECT_EQ(sea.slope, 0);
  EXPECT_EQ(sea.table_height, 2.5e-5);
  const terrain_sample land = terrain_at(2500, env);
  EXPECT_EQ(land.height, 5e-5 * 0.5 + 2e-4 * 0.5);
  EXPECT_GT(land.slope, 0);
  const terrain_sample beyond = terrain_at(1e6, env);
  EXPECT_EQ(beyond.height, 2e-4);
  EXPECT_EQ(beyond.slope, (2e-4 - 5e-5) / 1000);

  // Curved-Earth ground: the drop x^2 / 2R on land, none over the sea.
  EXPECT_EQ(ground_height_at(500, env), 5 - 0.5 * 500.0 * 500.0 / EARTH_RADIUS);
  EXPECT_EQ(ground_height_at(1500, env), 0);
  // Before the first point the ground uses point 1 alone (height 0: sea),
  // where terrain_at used the land segment (1, 2).
  EXPECT_EQ(ground_height_at(-100, env), 0);
  EXPECT_EQ(ground_height_at(999, env), 10 * (999.0 / 1000) - 0.5 * (999.0 * 999.0) / EARTH_RADIUS);

  // The ground point at range 0 lies at the origin: two vertical legs.
  EXPECT_DOUBLE_EQ(reflected_path_length(0, 0, 30, 0, 50, env), 80);
  // Over the flat sea the two legs meet the ground on the arc at 1500 m.
  const double theta = 1500 / EARTH_RADIUS;
  const double gx = EARTH_RADIUS * std::sin(theta), gy = EARTH_RADIUS * std::cos(theta) - EARTH_RADIUS;
  EXPECT_DOUBLE_EQ(reflected_path_length(1500, 1000, 20, 2000, 40, env),
                   std::hypot(1000 - gx, 20 - gy) + std::hypot(2000 - gx, 40 - gy));
}

TEST(SeaSurface, WavesAddUp) {
  std::array<sea_wave, SEA_WAVE_COUNT> waves{};
  waves[0] = {2, 100, 0};
  waves[1] = {1e-6, 100, 0};  // below the amplitude floor: ignored
  waves[5] = {0.5, 40, 1};
  const double x = 13;
  const sea_state s = sea_surface(x, waves);
  EXPECT_NEAR(s.height, 2 * std::cos(TWO_PI * x / 100) + 0.5 * std::cos(TWO_PI * x / 40 + 1), 1e-15);
  EXPECT_NEAR(s.slope, -2 * TWO_PI / 100 * std::sin(TWO_PI * x / 100) - 0.5 * TWO_PI / 40 * std::sin(TWO_PI * x / 40 + 1), 1e-15);
}

TEST(RefractiveIndex, ProfileDuctAndRangeInterpolation) {
  // Duct 0: plain linear profile, extrapolated above the top level.
  environment env = build_environment(make_inputs({{0, 0, 4, 80, 0}, {5000, 0, 4, 80, 0}},
                                                  {0, 100, 1000}, {330, 342, 448}));
  EXPECT_EQ(refractive_index_at(0, 0, env), 1 + 9.999999974752427e-07 * 330);
  EXPECT_NEAR(refractive_index_at(50, 2500, env), 1 + 1e-6 * 336, 1e-12);
  EXPECT_NEAR(refractive_index_at(550, 2500, env), 1 + 1e-6 * 395, 1e-12);
  EXPECT_NEAR(refractive_index_at(2000, 2500, env),
              1 + 9.999999974752427e-07 * (342 + 106.0 * 1900 / 900), 1e-14);

  // Duct height d: the correction vanishes at z = 0 and is d/8 ln(...) above.
  environment duct = build_environment(make_inputs({{0, 0, 4, 80, 0}, {5000, 0, 4, 80, 0}},
                                                   {20, 100, 1000}, {330, 342, 448}));
  EXPECT_EQ(refractive_index_at(0, 100, duct), refractive_index_at(0, 100, env));
  for (double z : {0.001, 1.0, 10.0, 150.0}) {
    const double m0 = (refractive_index_at(z, 100, env) - 1) / 9.999999974752427e-07;
    const double m = (refractive_index_at(z, 100, duct) - 1) / 9.999999974752427e-07;
    EXPECT_NEAR(m0 - m, 20 * 0.125 * std::log((z + 0.00015) / 0.00015), 1e-6) << z;
  }

  // Two different profiles: halfway in range, halfway in value; beyond the
  // last profile t stays 1; before the first it extrapolates.
  refractivity& r = duct.refr;
  r.values[2 * 0 + 1] = 340;  // profile 2, level 1
  r.values[2 * 1 + 1] = 352;
  r.heights[1] = 0;           // profile 2 without duct
  const double half = refractive_index_at(50, 2500, duct);
  const double m_half = 336 + (346 - 336) * (2500 / (5000 + 1e-10)) -
                        (20 * (1 - 2500 / (5000 + 1e-10))) * 0.125 * std::log(50.00015 / 0.00015);
  EXPECT_NEAR(half, 1 + 1e-6 * m_half, 1e-12);
  EXPECT_EQ(refractive_index_at(50, 9000, duct), refractive_index_at(50, 5000 + 1e-10, duct));
  EXPECT_LT(refractive_index_at(50, -5000, duct), refractive_index_at(50, 0, duct));
}

TEST(RefractiveIndex, HeightSplitGivesTheSameBits) {
  environment env = build_environment(make_inputs({{0, 0, 4, 80, 0}, {60000, 0, 4, 80, 0}},
                                                  {15, 50, 200, 1000}, {330, 335.9, 353.6, 448}));
  // Different profiles so that the range weight matters.
  for (int k = 1; k <= 4; ++k) {
    env.refr.values[2 * (k - 1) + 1] += 3.7 * k;
    env.refr.heights[2 * (k - 1) + 1] *= 1.3;
  }
  for (double z : {0.0, 1e-3, 0.7, 15.0, 49.9999, 50.0, 64.9, 260.0, 1000.0, 4000.0}) {
    const height_refractivity h = refractivity_at_height(z, env);
    for (double x : {-100.0, 0.0, 1.0, 29999.5, 60000.0, 1e6}) {
      const double want = refractive_index_at(z, x, env);
      const double got = refractive_index_from(h, x, env);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << z << " " << x;
    }
  }
}

}  // namespace
}  // namespace zorvan
