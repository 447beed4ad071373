// hf_predict's traced modes across neighbouring frequencies, on paths where
// the scan of launch elevations once stepped over them: a mode traced at
// two neighbouring frequencies is traced between them, on the same ray.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "predict.h"

namespace {

using hf::geo_point;
using hf::layer_class;

struct continuity_case {
  const char* what;
  geo_point tx, rx;
  int month;
  double hour, ssn;
  std::vector<double> f;  // MHz, neighbours
  layer_class layer;
  int hops;
};

// The launch elevation of the lowest traced (layer, hops) mode at f; NaN
// without one.
double elevation_of(const hf::prediction& p, double f, layer_class layer, int hops) {
  for (const hf::predicted_mode& m : p.modes)
    if (m.frequency == f && m.layer == layer && m.hops == hops && !m.above_muf && !std::isnan(m.apex))
      return m.launch_elevation;
  return std::nan("");
}

TEST(PredictModes, AModeOfNeighbouringFrequenciesIsTracedBetweenThemOnTheSameRay) {
  const continuity_case cases[] = {
      // The F layer's low ray just above the E layer's penetration edge,
      // which two scanned rays either side of it, both landing short,
      // stepped over at 10.4 and 10.6 MHz (the 3F mode took a ray 9 degrees
      // higher there).
      {"edge", {32.78093, 61.616234}, {-0.045711, 40.642979}, 6, 9.42, 46, {10.4, 10.5, 10.6}, layer_class::f, 3},
      // A scanned interval holding a root, a ray that escapes and a jump:
      // the first search closed in on the jump.
      {"jump beside a root", {56.444054, -155.635826}, {36.288146, 171.00149}, 5, 0.95, 136, {9.0, 9.1},
       layer_class::f, 2},
      // A ray that skims the layer for hundreds of km: its landing range
      // moves 10^4 km per degree and is not monotone by about 1 km there.
      {"steep root", {-62.830472, -116.44915}, {-43.477762, -119.966336}, 4, 23.61, 118, {9.1, 9.2, 9.3},
       layer_class::f, 1},
  };
  for (const continuity_case& c : cases) {
    SCOPED_TRACE(c.what);
    const hf::prediction p = hf::hf_predict(c.tx, c.rx, c.month, c.hour, c.ssn, c.f);
    std::vector<double> e;
    for (double f : c.f) e.push_back(elevation_of(p, f, c.layer, c.hops));
    for (std::size_t i = 0; i < e.size(); ++i) {
      SCOPED_TRACE(c.f[i]);
      EXPECT_FALSE(std::isnan(e[i]));
      // The ray moves by a fraction of a degree per 0.1 MHz here.
      if (i > 0) {
        EXPECT_NEAR(e[i], e[i - 1], 0.5);
      }
    }
  }
}

// Moscow to Birmingham, May, 6 UT: the 1F mode comes and goes with
// frequency (through the cusp of the E layer's penetration), and its
// probes of 5.06 and 7.59 MHz bracketed a root at 7.25 MHz under modes
// listed at 8.5 and 9 MHz. The MUF of a layer and hop count lies at or
// above every one of its traced modes.
TEST(PredictModes, NoTracedModeLiesAboveTheMufOfItsLayerAndHops) {
  const std::vector<double> f = {7.0, 7.5, 8.0, 8.5, 9.0, 9.5, 10.0};
  const hf::prediction p = hf::hf_predict({55.75, 37.62}, {52.48, -1.90}, 5, 6.0, 10.0, f);
  int traced = 0;
  for (const hf::predicted_mode& m : p.modes) {
    if (m.above_muf || std::isnan(m.apex)) continue;
    ++traced;
    const std::vector<double>& muf = m.layer == layer_class::e ? p.muf_e : p.muf_f;
    SCOPED_TRACE(::testing::Message() << m.frequency << " MHz, " << m.hops << (m.layer == layer_class::e ? "E" : "F"));
    EXPECT_GE(muf[static_cast<std::size_t>(m.hops - 1)], m.frequency);
  }
  EXPECT_GT(traced, 10);
}

// From 24.6 N 143.1 E to 37.8 N 108.8 E (3620 km), July, 16.78 UT: the F
// layer falls away towards the receiver, so the 1F ray at 16 MHz leaves at
// 0.2 degrees and arrives at about 3 (the reverse path's ray launches at
// 3.1 degrees). Scanned from the horizon, both ways have the same traced
// modes.
TEST(PredictModes, BothWaysOfAPathHaveTheSameTracedModes) {
  const geo_point a{24.56628, 143.075672}, b{37.826338, 108.830693};
  const std::vector<double> f = {15.0, 16.0};
  const hf::prediction there = hf::hf_predict(a, b, 7, 16.78, 83.0, f);
  const hf::prediction back = hf::hf_predict(b, a, 7, 16.78, 83.0, f);
  for (double fk : f)
    for (layer_class layer : {layer_class::e, layer_class::f})
      for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(::testing::Message() << fk << " MHz, " << n << (layer == layer_class::e ? "E" : "F"));
        EXPECT_EQ(std::isnan(elevation_of(there, fk, layer, n)), std::isnan(elevation_of(back, fk, layer, n)));
      }
  EXPECT_LT(elevation_of(there, 16.0, layer_class::f, 1), 0.5);
  EXPECT_NEAR(elevation_of(back, 16.0, layer_class::f, 1), 3.1, 0.1);
}

}  // namespace
