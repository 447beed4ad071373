// Sun, dip and layer peaks, with the guards at the subsolar point, the dip
// poles and a small foF2/foE ratio.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

#include "column_profile.h"

namespace {

using plasma::layer_set;

TEST(ModifiedDip, UsesTheDipAngleItself) {
  // tan(mu) = I / sqrt(cos phi), I in radians: 63.1 degrees here (82.9 with tan I).
  EXPECT_NEAR(plasma::modified_dip(80.0f, 60.0f), 63.1f, 0.05f);
  EXPECT_EQ(plasma::modified_dip(0.0f, 35.0f), 0.0f);
  EXPECT_LT(plasma::modified_dip(-40.0f, -20.0f), 0.0f);
}

TEST(MagneticDip, SignAndSizeOfTheDipoleField) {
  struct place {
    float lambda, phi, lo, hi;  // dip expected within [lo, hi] degrees
  };
  const place places[] = {
      {295.75f, 77.75f, 80.0f, 90.0f},   // near the northern dipole pole
      {115.0f, -78.0f, -90.0f, -75.0f},  // near the southern one
      {0.0f, 51.5f, 55.0f, 75.0f},       // mid-latitude north
      {285.0f, -12.0f, -20.0f, 15.0f},   // near the dip equator
  };
  for (const place& p : places) {
    const float dip = plasma::magnetic_dip(p.lambda, p.phi);
    EXPECT_GE(dip, p.lo) << p.lambda << " " << p.phi;
    EXPECT_LE(dip, p.hi) << p.lambda << " " << p.phi;
  }
}

TEST(MagneticDip, FiniteAtTheDipPoles) {
  // The sine of the dip rounds past 1 near here; it is held at 1.
  const float dip = plasma::magnetic_dip(136.131226f, -66.359024f);
  EXPECT_TRUE(std::isfinite(dip));
  EXPECT_LT(dip, -89.0f);
  for (float lambda = 135.9f; lambda < 136.4f; lambda += 0.01f)
    EXPECT_TRUE(std::isfinite(plasma::magnetic_dip(lambda, -66.359024f))) << lambda;
}

TEST(SolarLayers, FiniteUnderTheSubsolarPoint) {
  // cos chi rounds to 1.0000001 here in single precision; held at 1.
  const float phi = static_cast<float>(-1.97124648);
  const plasma::solar_values s = plasma::solar_layers(0.0f, phi, 12.0f, 3, 15, 100.0f);
  EXPECT_TRUE(std::isfinite(s.chi_deg));
  EXPECT_LT(s.chi_deg, 0.05f);
  EXPECT_NEAR(s.foe, 0.9f * std::pow(180.0f + 144.0f, 0.25f), 1e-4f);
  EXPECT_NEAR(s.fof1, 5.3f, 1e-4f);
}

TEST(SolarLayers, NightFloorsOfFoEAndFoF1) {
  // Local midnight at the equator in March: the sun is far below the horizon.
  const plasma::solar_values s = plasma::solar_layers(0.0f, 0.0f, 0.0f, 3, 15, 50.0f);
  EXPECT_GT(s.chi_deg, 170.0f);
  EXPECT_NEAR(s.foe, 0.9f * std::pow(180.0f + 72.0f, 0.25f) * 0.01f, 1e-6f);
  EXPECT_NEAR(s.fof1, (4.3f + 0.5f) * 1e-5f, 1e-9f);
}

TEST(LayerParameters, OverheadSunGivesTheLowestF1) {
  plasma::map_scratch maps;
  const float phi = static_cast<float>(-1.97124648);
  const layer_set l = plasma::layer_parameters(phi, 0.0f, {3, 15, 12, 0}, {100, 3}, maps);
  EXPECT_NEAR(l.hm[1], 165.0f, 1e-3f);
  EXPECT_NEAR(l.h[1], 41.25f, 1e-3f);
  // Day thickness: e1 = e2 = 1 at chi = 0.
  EXPECT_NEAR(l.h[2], l.hm[2] - 165.0f - 0.6667f * 41.25f, 0.05f);
  EXPECT_EQ(l.hm[0], 110.0f);
  EXPECT_EQ(l.h[0], 20.0f);
}

TEST(LayerParameters, SmallFoF2ToFoERatioKeepsF2AboveTheLowerLayers) {
  // Evening at 46.2 N 178.1 E in May, R 0: foF2 / foE falls between 1.4 and
  // 1.7, where the M(3000)F2 correction would put hmF2 near 115 km with a
  // negative thickness.
  plasma::map_scratch maps;
  const layer_set l = plasma::layer_parameters(46.2f, 178.1f, {5, 15, 20, 30}, {0, 3}, maps);
  EXPECT_GT(l.fo[2] / 0.9925f / l.fo[0], 1.4f);
  EXPECT_LT(l.fo[2] / 0.9925f / l.fo[0], 1.7f);
  EXPECT_GT(l.hm[2], l.hm[1]);
  EXPECT_GT(l.hm[2], 200.0f);
  EXPECT_GT(l.h[2], 0.0f);
  EXPECT_NEAR(l.fo[2], 4.3f, 0.2f);
  // The profile peaks at foF2, not at a spurious 8 MHz.
  plasma::profile_workspace ws;
  plasma::column_profile(46.2f, 178.1f, {5, 15, 20, 30}, {0, 3}, 0, 1, 1000, ws.profile.data(), ws);
  EXPECT_LT(*std::max_element(ws.profile.begin(), ws.profile.begin() + 1000), 1.05f * l.fo[2]);
}

TEST(LayerParameters, SolarLevelsAndActivity) {
  // R 0 and R 100 take one map level each; R -50 weighs like R 50.
  plasma::map_scratch maps;
  const plasma::date d = {7, 15, 4, 0};
  const float phi = 20.0f, lambda = 80.0f;
  const float mu = plasma::modified_dip(plasma::magnetic_dip(lambda, phi), phi);
  const float lo = plasma::ccir_map(lambda, phi, 4.0f, 7, mu, 1, maps).fof2;
  const float hi = plasma::ccir_map(lambda, phi, 4.0f, 7, mu, 2, maps).fof2;
  EXPECT_FLOAT_EQ(plasma::layer_parameters(phi, lambda, d, {0, 3}, maps).fo[2], lo * 0.9925f);
  EXPECT_FLOAT_EQ(plasma::layer_parameters(phi, lambda, d, {100, 3}, maps).fo[2], hi * 0.9925f);
  EXPECT_FLOAT_EQ(plasma::layer_parameters(phi, lambda, d, {100, 0}, maps).fo[2], hi * (1.1f - 0.025f * 1.3f));
  EXPECT_FLOAT_EQ(plasma::layer_parameters(phi, lambda, d, {100, 9}, maps).fo[2], hi * (1.1f - 0.025f * 7));
  EXPECT_FLOAT_EQ(plasma::layer_parameters(phi, lambda, d, {-50, 3}, maps).fo[2],
                  plasma::layer_parameters(phi, lambda, d, {50, 3}, maps).fo[2]);
}

}  // namespace
