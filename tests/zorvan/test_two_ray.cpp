// Two-ray field: horizon, obstruction, polarisation, the flat sea and the
// receiver above the transmitter.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "kernels/two_ray.h"

namespace zorvan {
namespace {

environment make_environment(const std::vector<std::array<double, 5>>& points, double f) {
  inputs in;
  in.frequency_mhz = f;
  in.terrain_count = static_cast<int>(points.size());
  for (const auto& p : points) in.terrain.insert(in.terrain.end(), p.begin(), p.end());
  in.level_count = 2;
  in.level_heights = {0, 1000};
  in.level_values = {330, 448};
  return build_environment(in);
}

// Smooth sea, 4 S/m, permittivity 80, three points so that the profile is scanned.
environment sea(double f) {
  return make_environment({{0, 0, 4, 80, 0}, {30000, 0, 4, 80, 0}, {60000, 0, 4, 80, 0}}, f);
}

TEST(TwoRay, NothingBeyondTheHorizonOrBehindAHill) {
  two_ray_workspace ws;
  // 10 m antennas see about 11.3 km each over the smooth Earth.
  const environment open_sea = sea(3000);
  const two_ray_result far = two_ray_field(10, 0, 10, 23000, 3000, 1, open_sea, ws);
  EXPECT_EQ(far.direct, complex(0, 0));
  EXPECT_EQ(far.reflected, complex(0, 0));
  const two_ray_result near = two_ray_field(10, 0, 10, 22000, 3000, 1, open_sea, ws);
  EXPECT_GT(std::abs(near.direct), 0);

  // A 200 m ridge halfway between two 20 m antennas 10 km apart.
  const environment ridge = make_environment(
      {{0, 0, 0.01, 15, 0}, {4000, 0, 0.01, 15, 0}, {5000, 200, 0.01, 15, 0},
       {6000, 0, 0.01, 15, 0}, {10000, 0, 0.01, 15, 0}},
      1000);
  const two_ray_result blocked = two_ray_field(20, 0, 20, 10000, 1000, 1, ridge, ws);
  EXPECT_EQ(blocked.direct, complex(0, 0));
  EXPECT_EQ(blocked.reflected, complex(0, 0));
  // Above the ridge top the path is clear.
  const two_ray_result clear = two_ray_field(400, 0, 400, 10000, 1000, 1, ridge, ws);
  EXPECT_GT(std::abs(clear.direct), 0);
}

TEST(TwoRay, FlatSmoothSeaMatchesTheFlatEarthGeometry) {
  const double f = 3000, lambda = 0.1, k = TWO_PI / lambda;
  const double ha = 20, hb = 30, range = 2000;
  two_ray_workspace ws;
  const environment env = sea(f);
  const two_ray_result h = two_ray_field(ha, 0, hb, range, f, 1, env, ws);

  // 0.99 + 0.01 in the doubles of the single-precision constants.
  EXPECT_EQ(h.roughness_factor, 1.0000000093132257);

  // Direct ray: the free-space law at the distance (the chord differs from the
  // flat distance by the curvature drop of a few decimetres).
  const double d = std::hypot(range, hb - ha);
  EXPECT_NEAR(std::abs(h.direct), 120 * M_PI * k / (4 * M_PI * d), 1e-5 * std::abs(h.direct));

  // The reflection lies where the image construction puts it with the
  // heights above the tangent plane at the reflection point, d1 / d2 =
  // h1 / h2 (a little beyond the flat-Earth point, as the farther antenna
  // loses more height); the path difference is 2 h1 h2 / d; the horizontal
  // coefficient of the sea at small grazing angles is near -1.
  double tangent = range * ha / (ha + hb);
  for (int it = 0; it < 50; ++it) {
    const double t1 = ha - tangent * tangent / (2 * EARTH_RADIUS);
    const double t2 = hb - (range - tangent) * (range - tangent) / (2 * EARTH_RADIUS);
    tangent = range * t1 / (t1 + t2);
  }
  EXPECT_GT(tangent, range * ha / (ha + hb) + 0.5);
  EXPECT_NEAR(h.reflection_x, tangent, 0.01);
  const double d1 = h.reflection_x, d2 = range - d1;
  const double h1 = ha - d1 * d1 / (2 * EARTH_RADIUS), h2 = hb - d2 * d2 / (2 * EARTH_RADIUS);
  const double phase = std::arg(h.reflected / h.direct);
  const double expected = -k * 2 * h1 * h2 / range + M_PI;
  EXPECT_NEAR(std::remainder(phase - expected, TWO_PI), 0, 0.02);
  EXPECT_NEAR(std::abs(h.reflected) / std::abs(h.direct), 0.97, 0.03);

  // Polarisation codes: 0 no reflection, 1 and 3 horizontal, 2 vertical.
  const two_ray_result none = two_ray_field(ha, 0, hb, range, f, 0, env, ws);
  EXPECT_EQ(none.reflected, complex(1e-30, 0));
  EXPECT_EQ(none.direct, h.direct);
  const two_ray_result three = two_ray_field(ha, 0, hb, range, f, 3, env, ws);
  EXPECT_EQ(three.reflected, h.reflected);
  const two_ray_result v = two_ray_field(ha, 0, hb, range, f, 2, env, ws);
  EXPECT_LT(std::abs(v.reflected), std::abs(h.reflected));  // near the Brewster angle

  // Rough sea: the specular ray weakens.
  const environment rough = make_environment(
      {{0, 0, 4, 80, 0.5}, {30000, 0, 4, 80, 0.5}, {60000, 0, 4, 80, 0.5}}, f);
  const two_ray_result r = two_ray_field(ha, 0, hb, range, f, 1, rough, ws);
  EXPECT_LT(r.roughness_factor, 0.9);
  EXPECT_LT(std::abs(r.reflected), std::abs(h.reflected));
}

TEST(TwoRay, ReceiverAtTheTransmitterRange) {
  // A receiver straight above the source: the bracket of the reflection
  // point would be 0 / 0; the fields stay defined.
  two_ray_workspace ws;
  for (const environment& env :
       {sea(1000), make_environment({{0, 5, 0.01, 15, 0}, {100000, 5, 0.01, 15, 0}}, 1000),
        make_environment({{0, 5, 0.01, 15, 1}, {500, 30, 0.01, 15, 1}, {100000, 5, 0.01, 15, 0}},
                         1000)}) {
    const two_ray_result up = two_ray_field(30, 0, 12000, 0, 1000, 2, env, ws);
    EXPECT_TRUE(std::isfinite(up.direct.real()) && std::isfinite(up.direct.imag()));
    EXPECT_TRUE(std::isfinite(up.reflected.real()) && std::isfinite(up.reflected.imag()));
    const double k = TWO_PI / 0.3;
    EXPECT_NEAR(std::abs(up.direct), 120 * M_PI * k / (4 * M_PI * 11970), 1e-12);
    EXPECT_EQ(up.reflection_x, 0);
  }
}

TEST(TwoRay, FewTerrainPointsSkipTheScan) {
  // With two points the whole path is searched and no obstruction test is
  // made: a hill between the points is interpolated away.
  two_ray_workspace ws;
  const environment two = make_environment({{0, 0, 4, 80, 0}, {60000, 0, 4, 80, 0}}, 3000);
  const environment three = sea(3000);
  const two_ray_result a = two_ray_field(20, 0, 30, 2000, 3000, 1, two, ws);
  const two_ray_result b = two_ray_field(20, 0, 30, 2000, 3000, 1, three, ws);
  EXPECT_EQ(a.direct, b.direct);
  EXPECT_NEAR(std::abs(a.reflected), std::abs(b.reflected), 1e-6 * std::abs(b.reflected));
}

// A workspace that kept the scan of one call gives every later call the
// bits of a fresh one: receiver heights at one range (the scan reused), a
// new range, a new antenna height, and another environment over the same
// ranges (hills where the first had sea).
TEST(TwoRay, KeptScanGivesTheFieldsOfAFreshWorkspace) {
  const environment open_sea = sea(1000);
  const environment hills = make_environment(
      {{0, 0, 0.01, 15, 0.2}, {3000, 40, 0.01, 15, 0.2}, {6000, 5, 0.01, 15, 0.2}, {9000, 60, 0.01, 15, 0.2},
       {12000, 0, 0.01, 15, 0.2}},
      1000);
  struct call {
    double ha, hb, xb;
    const environment* env;
  };
  const call calls[] = {{20, 30, 8000, &open_sea}, {20, 35, 8000, &open_sea}, {20, 90, 8000, &open_sea},
                        {20, 90, 9000, &open_sea}, {25, 90, 9000, &open_sea}, {25, 90, 9000, &hills},
                        {25, 140, 9000, &hills},  {25, 30, 8000, &open_sea}};
  two_ray_workspace kept;
  auto same = [](complex a, complex b) {
    return std::bit_cast<std::uint64_t>(a.real()) == std::bit_cast<std::uint64_t>(b.real()) &&
           std::bit_cast<std::uint64_t>(a.imag()) == std::bit_cast<std::uint64_t>(b.imag());
  };
  for (const call& c : calls) {
    SCOPED_TRACE(::testing::Message() << c.ha << " " << c.hb << " " << c.xb);
    two_ray_workspace fresh;
    const two_ray_result a = two_ray_field(c.ha, 0, c.hb, c.xb, 1000, 2, *c.env, kept);
    const two_ray_result b = two_ray_field(c.ha, 0, c.hb, c.xb, 1000, 2, *c.env, fresh);
    EXPECT_TRUE(same(a.direct, b.direct));
    EXPECT_TRUE(same(a.reflected, b.reflected));
    EXPECT_NE(std::abs(b.reflected), 0.0);
  }
}

}  // namespace
}  // namespace zorvan
