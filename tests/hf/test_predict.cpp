// hf_predict on traced rays: the physics of the absorption, the identity of
// a mode's field with free space over its group path plus the fixed terms,
// above-MUF modes, MUF and LUF, thread independence and the input checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "method.h"
#include "predict.h"

namespace {

using hf::geo_point;
using hf::layer_class;

const geo_point MOSCOW{55.75, 37.58}, BIRMINGHAM{52.4862, -1.8904};

std::vector<double> frequencies_2_to_29() {
  std::vector<double> f;
  for (int i = 2; i < 30; ++i) f.push_back(i);
  return f;
}

// One prediction shared by several tests (the ray search is the slow part).
const hf::prediction& moscow_noon() {
  static const hf::prediction p = [] {
    hf::predict_options o;
    o.power = -10.0;
    o.bandwidth = 1.0;
    return hf::hf_predict(MOSCOW, BIRMINGHAM, 5, 11.0, 10.0, frequencies_2_to_29(), o);
  }();
  return p;
}

TEST(PredictPhysics, AbsorptionFallsAsTheInverseSquareOfFPlusFl) {
  // Above ten times foE (fv / foE > 10) the penetration factor is 1 and
  // Li (f + fL)^2 is the same at every frequency.
  hf::absorption_inputs a;
  a.hops = 1;
  a.elevation = 60.0;
  a.r12 = 50.0;
  a.month = 6;
  a.t = 12.0;
  a.fl = 0.6;
  a.points = {{45.0, 0.0}, {46.0, 1.0}};
  double first = 0.0;
  for (double f : {40.0, 50.0, 60.0, 80.0}) {
    a.frequency = f;
    const double k = hf::absorption_loss(a) * (f + a.fl) * (f + a.fl);
    if (first == 0.0) first = k;
    EXPECT_NEAR(k / first, 1.0, 1e-12) << f;
  }
}

TEST(PredictPhysics, AbsorptionPeaksNearLocalNoonAndFallsToItsNightFloor) {
  hf::absorption_inputs a;
  a.frequency = 10.0;
  a.hops = 1;
  a.elevation = 20.0;
  a.r12 = 50.0;
  a.month = 6;
  a.fl = 0.6;
  a.points = {{45.0, 30.0}, {45.5, 31.0}};  // local noon near 10 UT
  double best = -1.0, best_t = 0.0;
  for (int k = 0; k < 96; ++k) {
    a.t = k * 0.25;
    const double li = hf::absorption_loss(a);
    if (li > best) {
      best = li;
      best_t = a.t;
    }
  }
  const double noon = hf::solar_noon(a.points[0], 6, 10.0);
  EXPECT_NEAR(best_t, noon, 0.5);
  // Past a zenith angle of 102 degrees the diurnal factor is held at 0.02 of
  // its noon value: the night values are equal and a few per cent of noon.
  a.t = 22.0;
  const double night1 = hf::absorption_loss(a);
  a.t = 23.0;
  const double night2 = hf::absorption_loss(a);
  EXPECT_GT(hf::solar_zenith(a.points[0], 6, 22.0), 102.0);
  EXPECT_NEAR(night1, night2, 1e-9 * best);
  EXPECT_LT(night1, 0.05 * best);
}

TEST(PredictRays, FieldIsFreeSpaceOverTheGroupPathPlusTheFixedTerms) {
  const hf::prediction& p = moscow_noon();
  int one_hop = 0;
  for (const hf::predicted_mode& m : p.modes) {
    if (m.above_muf) continue;
    // A ray that lands: no above-MUF loss, Lg from its hops.
    EXPECT_EQ(m.losses.above_muf, 0.0);
    EXPECT_EQ(m.losses.ground, 2.0 * (m.hops - 1));
    const double lfs = 32.45 + 20.0 * std::log10(m.frequency) + 20.0 * std::log10(m.group_path);
    const double without_absorption = 136.6 - 10.0 + 20.0 * std::log10(m.frequency) - lfs - m.losses.ground -
                                      m.losses.auroral - hf::LOSS_NOT_OTHERWISE;
    EXPECT_NEAR(m.field + m.losses.absorption, without_absorption, 1e-9) << m.frequency << " " << m.hops;
    // Its group path is longer than the ground path and than the chord.
    EXPECT_GT(m.group_path, p.distance);
    EXPECT_EQ(m.crossings.size(), 2u * m.hops);
    if (m.hops == 1 && m.layer == layer_class::f) ++one_hop;
  }
  EXPECT_GT(one_hop, 0);
}

TEST(PredictRays, EveryFrequencyHasAFieldAndAboveMufModesLieAboveTheirMuf) {
  const hf::prediction& p = moscow_noon();
  ASSERT_EQ(p.frequencies.size(), 28u);
  for (const hf::frequency_result& r : p.frequencies) {
    EXPECT_TRUE(std::isfinite(r.field)) << r.frequency;
    EXPECT_TRUE(std::isfinite(r.snr)) << r.frequency;
    EXPECT_NEAR(r.snr, r.power - r.noise_power, 1e-9);
  }
  bool above = false;
  for (const hf::predicted_mode& m : p.modes) {
    if (!m.above_muf) continue;
    above = true;
    EXPECT_GT(m.frequency, m.muf);
    EXPECT_GT(m.losses.above_muf, 0.0);
    EXPECT_TRUE(std::isnan(m.apex));
  }
  EXPECT_TRUE(above);
  // The MUF is the highest of the per-layer MUFs; the LUF the lowest listed
  // frequency up to the MUF reaching the required SNR.
  double muf = 0.0;
  for (double v : p.muf_f) muf = std::isnan(v) ? muf : std::max(muf, v);
  for (double v : p.muf_e) muf = std::isnan(v) ? muf : std::max(muf, v);
  EXPECT_EQ(p.muf, muf);
  double luf = NAN;
  for (const hf::frequency_result& r : p.frequencies)
    if (std::isnan(luf) && r.frequency <= p.muf && r.snr >= 10.0) luf = r.frequency;
  EXPECT_EQ(p.luf, luf);
  // Modes below their own MUF in each layer: every ray mode's frequency is
  // at most the refined MUF of its layer and hop count.
  for (const hf::predicted_mode& m : p.modes) {
    if (m.above_muf) continue;
    const auto& mufs = m.layer == layer_class::e ? p.muf_e : p.muf_f;
    EXPECT_LE(m.frequency, mufs[static_cast<std::size_t>(m.hops - 1)] + 1e-9);
  }
}

TEST(PredictRays, ResultsDoNotDependOnTheThreadCount) {
  hf::predict_options one, three;
  one.threads = 1;
  three.threads = 3;
  const std::vector<double> f = {7.0, 14.0, 21.0};
  const hf::prediction a = hf::hf_predict(MOSCOW, BIRMINGHAM, 5, 18.0, 10.0, f, one);
  const hf::prediction b = hf::hf_predict(MOSCOW, BIRMINGHAM, 5, 18.0, 10.0, f, three);
  ASSERT_EQ(a.modes.size(), b.modes.size());
  for (std::size_t i = 0; i < a.frequencies.size(); ++i) EXPECT_EQ(a.frequencies[i].field, b.frequencies[i].field);
  for (std::size_t k = 0; k < a.muf_f.size(); ++k) {
    EXPECT_TRUE(a.muf_f[k] == b.muf_f[k] || (std::isnan(a.muf_f[k]) && std::isnan(b.muf_f[k])));
  }
}

// Each frequency is its own answer: listed twice, out of order or beside
// others, 7 MHz gets the same modes and field, and the MUFs (found on the
// search's own probes) are the same bits whatever is listed; the 2F MUF
// lies above every listed frequency, not at the highest one.
TEST(PredictRays, EachFrequencyAndMufIndependentOfTheOthersListed) {
  hf::predict_options o;
  o.max_hops = 2;
  const hf::prediction alone = hf::hf_predict(MOSCOW, BIRMINGHAM, 5, 11.0, 10.0, {7.0}, o);
  const hf::prediction mixed = hf::hf_predict(MOSCOW, BIRMINGHAM, 5, 11.0, 10.0, {7.0, 5.0, 7.0}, o);
  ASSERT_EQ(mixed.frequencies.size(), 3u);
  ASSERT_GT(alone.frequencies[0].modes, 0);
  for (std::size_t i : {0u, 2u}) {
    EXPECT_EQ(mixed.frequencies[i].field, alone.frequencies[0].field) << i;
    EXPECT_EQ(mixed.frequencies[i].modes, alone.frequencies[0].modes) << i;
  }
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_TRUE(same(mixed.muf_f[k], alone.muf_f[k])) << k;
    EXPECT_TRUE(same(mixed.muf_e[k], alone.muf_e[k])) << k;
  }
  EXPECT_GT(alone.muf_f[1], 7.0);
  EXPECT_FALSE(alone.muf_f_ray[1].lower_bound);
  // The ray at the MUF: two hops, longer than the ground path, above the scan's foot.
  EXPECT_GT(alone.muf_f_ray[1].group_path, alone.distance);
  EXPECT_GT(alone.muf_f_ray[1].elevation, 0.5);
}

TEST(PredictRays, GainTablesAndPowerShiftTheField) {
  hf::predict_options base, louder;
  base.geometry = louder.geometry = hf::geometry_source::method;
  louder.power = 3.0;
  louder.tx_gain.elevation = {0.0, 90.0};
  louder.tx_gain.gain = {2.0, 2.0};
  louder.rx_gain.gain = {-1.0};
  const std::vector<double> f = {10.0};
  const hf::prediction a = hf::hf_predict(MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f, base);
  const hf::prediction b = hf::hf_predict(MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f, louder);
  EXPECT_NEAR(b.frequencies[0].field - a.frequencies[0].field, 5.0, 1e-9);
  EXPECT_NEAR(b.frequencies[0].power - a.frequencies[0].power, 4.0, 1e-9);
  hf::gain_pattern g;
  g.elevation = {0.0, 10.0, 30.0};
  g.gain = {-10.0, 0.0, 4.0};
  EXPECT_DOUBLE_EQ(g.at(-5.0), -10.0);
  EXPECT_DOUBLE_EQ(g.at(5.0), -5.0);
  EXPECT_DOUBLE_EQ(g.at(20.0), 2.0);
  EXPECT_DOUBLE_EQ(g.at(45.0), 4.0);
}

TEST(PredictLuf, NeverAboveTheMuf) {
  // Links where a frequency above the MUF reaches the required SNR on its
  // above-MUF modes alone: the path does not support it, so it is not the
  // LUF; the LUF is the lowest frequency up to the MUF that reaches it.
  struct luf_case {
    geo_point tx, rx;
    int month;
    double hour, ssn;
    std::vector<double> f;
    hf::geometry_source geometry;
    double power;
  };
  const luf_case cases[] = {
      {{4.53116, -49.792406}, {16.332382, -53.615967}, 9, 16.0, 181.71, {25.09}, hf::geometry_source::rays, 0.0},
      {{-48.6, 49.7}, {-40.35, 51.37}, 5, 19.0, 139.0, {5.0, 10.0}, hf::geometry_source::method, 10.0},
      {{-48.6, 49.7}, {-40.35, 51.37}, 5, 19.0, 139.0, {2.0, 3.0, 5.0}, hf::geometry_source::method, 10.0},
  };
  for (const luf_case& c : cases) {
    hf::predict_options o;
    o.geometry = c.geometry;
    o.power = c.power;
    const hf::prediction p = hf::hf_predict(c.tx, c.rx, c.month, c.hour, c.ssn, c.f, o);
    SCOPED_TRACE(testing::Message() << c.tx.lat << " " << c.f.front() << " MUF " << p.muf);
    bool carried_above = false;
    double want = NAN;
    for (const hf::frequency_result& r : p.frequencies) {
      if (r.frequency > p.muf && r.snr >= o.required_snr) carried_above = true;
      if (r.frequency <= p.muf && r.snr >= o.required_snr && !(want <= r.frequency)) want = r.frequency;
    }
    ASSERT_TRUE(carried_above);
    EXPECT_TRUE(std::isnan(p.luf) ? std::isnan(want) : p.luf == want) << p.luf << " " << want;
    EXPECT_FALSE(p.luf > p.muf);
  }
}

// Two predictions of one link alike: the same modes, fields within tol dB,
// MUFs within a MUF step.
void expect_same_link(const hf::prediction& a, const hf::prediction& b, double tol) {
  ASSERT_EQ(a.frequencies.size(), b.frequencies.size());
  EXPECT_NEAR(a.distance, b.distance, 0.01);  // km: the origins lie 1 m apart
  for (std::size_t i = 0; i < a.frequencies.size(); ++i) {
    const hf::frequency_result &x = a.frequencies[i], &y = b.frequencies[i];
    EXPECT_EQ(x.modes, y.modes) << x.frequency;
    EXPECT_NEAR(x.field, y.field, tol) << x.frequency;
    EXPECT_NEAR(x.snr, y.snr, tol) << x.frequency;
  }
  EXPECT_NEAR(a.muf, b.muf, 0.05);
}

TEST(PredictGeometry, OnePathFromPointsAtThePoleAndAcrossTheDateLine) {
  // 1 m from the pole the transmitter's longitude only names the meridian
  // the bearing counts from: [89.99999 0] and [89.99999 123] are one link
  // down meridian 0 (the rays' grid and the method's points), and the pole
  // itself is the same link again, the short way and the long way round.
  // Across the date line one receiver named by -170 and by 190 degrees.
  // (The rays' walker at the date line is tested with the plasma grid.)
  const std::vector<double> f = {5.0, 10.0, 15.0};
  const geo_point near_pole{89.99999, 0.0}, rx{81.0064, 0.0};
  hf::predict_options rays, method, long_way;
  method.geometry = hf::geometry_source::method;
  long_way.way = hf::path_way::long_way;
  const hf::prediction a = hf::hf_predict(near_pole, rx, 3, 12.0, 80.0, f, rays);
  expect_same_link(a, hf::hf_predict({89.99999, 123.0}, rx, 3, 12.0, 80.0, f, rays), 0.05);
  for (const hf::predict_options& o : {method, long_way}) {
    const hf::prediction b = hf::hf_predict(near_pole, rx, 3, 12.0, 80.0, f, o);
    for (const geo_point& tx : {geo_point{89.99999, 123.0}, geo_point{90.0, 0.0}, geo_point{90.0, 77.0}}) {
      SCOPED_TRACE(testing::Message() << (o.way == hf::path_way::long_way ? "long way " : "method ") << tx.lon);
      expect_same_link(b, hf::hf_predict(tx, rx, 3, 12.0, 80.0, f, o), 0.05);
    }
  }
  const hf::prediction east = hf::hf_predict({-60.0, 175.0}, {-50.0, -170.0}, 7, 3.0, 50.0, f, method);
  expect_same_link(east, hf::hf_predict({-60.0, 175.0}, {-50.0, 190.0}, 7, 3.0, 50.0, f, method), 1e-9);
  expect_same_link(east, hf::hf_predict({-60.0, -185.0}, {-50.0, -170.0}, 7, 3.0, 50.0, f, method), 1e-9);
}

TEST(PredictInputs, BadValuesNameTheInputAndItsLimit) {
  struct bad_case {
    const char* expected;
    geo_point tx, rx;
    int month;
    double hour, ssn;
    std::vector<double> f;
    hf::predict_options o;
  };
  const hf::predict_options ok;
  hf::predict_options method;
  method.geometry = hf::geometry_source::method;
  auto with = [&](auto change) {
    hf::predict_options o = ok;
    change(o);
    return o;
  };
  const std::vector<double> f = {10.0};
  const bad_case cases[] = {
      {"tx latitude must lie in [-90, 90]", {91.0, 0.0}, BIRMINGHAM, 5, 12.0, 10.0, f, ok},
      {"rx longitude must be finite", MOSCOW, {52.0, NAN}, 5, 12.0, 10.0, f, ok},
      {"month must be a whole number in 1..12", MOSCOW, BIRMINGHAM, 13, 12.0, 10.0, f, ok},
      {"hour must lie in [0, 24]", MOSCOW, BIRMINGHAM, 5, 25.0, 10.0, f, ok},
      {"ssn must lie in [0, 200]", MOSCOW, BIRMINGHAM, 5, 12.0, -1.0, f, ok},
      {"f must hold at least one frequency", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, {}, ok},
      {"f must lie in [1, 100] MHz", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, {0.0}, ok},
      {"f must lie in [1, 100] MHz", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, {10.0, 0.5}, ok},
      {"f must lie in [1, 100] MHz", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, {1e-6}, method},
      {"f must lie in [1, 100] MHz", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, {4.9e-324}, method},
      {"f must lie in [1, 100] MHz", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, {100.5}, method},
      {"at least 10 km apart", MOSCOW, MOSCOW, 5, 12.0, 10.0, f, ok},
      {"at least 10 km from each other's antipode", MOSCOW, {-55.75, -142.42}, 5, 12.0, 10.0, f, ok},
      {"opts.bandwidth must lie in [0.01, 1000000] Hz", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.bandwidth = 0.0; })},
      {"opts.bandwidth must lie in [0.01, 1000000] Hz", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.bandwidth = 4.9e-324; })},
      {"opts.bandwidth must lie in [0.01, 1000000] Hz", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.bandwidth = 2e6; })},
      {"opts.power must lie in [-90, 40] dB(1 kW), 1 uW to 10 MW", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.power = 1e308; })},
      {"opts.power must lie in [-90, 40] dB(1 kW), 1 uW to 10 MW", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.power = -91.0; })},
      {"opts.tx_gain must lie in [-100, 40] dBi", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.tx_gain.gain = {1e308}; })},
      {"opts.rx_gain must lie in [-100, 40] dBi", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) {
         o.rx_gain.elevation = {0.0, 10.0};
         o.rx_gain.gain = {-1e3, 0.0};
       })},
      {"opts.rx_elevation must lie in [0, 90] degrees", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) {
         o.rx_gain.elevation = {10.0, 95.0};
         o.rx_gain.gain = {0.0, 1.0};
       })},
      {"opts.max_hops must be a whole number in 1..10", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.max_hops = 11; })},
      {"opts.tx_elevation must increase", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) {
         o.tx_gain.elevation = {10.0, 5.0};
         o.tx_gain.gain = {0.0, 1.0};
       })},
      {"opts.rx_gain: a gain table needs one elevation per gain", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) {
         o.rx_gain.elevation = {10.0};
         o.rx_gain.gain = {0.0, 1.0};
       })},
      {"opts.power must be finite", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.power = INFINITY; })},
      {"opts.required_snr must be finite", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.required_snr = NAN; })},
      {"opts.field 'igrf' needs opts.year, a decimal year from 1900 to 2030", MOSCOW, BIRMINGHAM, 5, 12.0, 10.0, f,
       with([](hf::predict_options& o) { o.model.field = plasma::field_model::igrf; })},
  };
  for (const bad_case& c : cases) {
    try {
      hf::hf_predict(c.tx, c.rx, c.month, c.hour, c.ssn, c.f, c.o);
      ADD_FAILURE() << "no error for: " << c.expected;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
