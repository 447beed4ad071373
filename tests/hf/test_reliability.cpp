// The spread about the medians against the reference outputs: the MUF's
// decile factors from the foF2 decile table, the probability of support,
// the SNR's decile deviations and the basic circuit reliability; then the
// same quantities as hf_predict reports them for a range of frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "predict.h"
#include "reference_cases.h"
#include "reliability.h"

namespace {

using hf::geo_point;

constexpr double PRINTED_3 = 0.002;  // values printed to 3 decimals

struct spread_case {
  const char* file;
  geo_point tx, rx;
  int month;
  double r12, f, required_snr;
};

const spread_case CASES[] = {
    {"itu_old.out", {1.42, 103.73}, {40.0, 116.4}, 1, 140.0, 6.2, 10.0},
    {"caracas_201805_10_31_B4.out", {10.48, -66.9}, {52.4862, -1.8904}, 5, 10.0, 14.0, 31.0},
    {"sydney_201805_10_31_B4.out", {-33.87, 151.17}, {52.4862, -1.8904}, 5, 10.0, 14.0, 31.0},
};

hf::noise_term printed_noise(const hf_test::dump_hour& h, const std::string& name) {
  return {h.printed.at(name + " noise"), h.printed.at(name + " noise upper decile"),
          h.printed.at(name + " noise lower decile")};
}

TEST(Reliability, DecilesSupportSnrSpreadAndReliabilityOfTheReferenceCases) {
  for (const spread_case& c : CASES) {
    const auto hours = hf_test::read_dump(c.file);
    ASSERT_FALSE(hours.empty()) << c.file;
    const geo_point mid = hf::path_point(c.tx, c.rx, 0.5);
    const hf::path_season season = hf::season_of(mid, c.month);
    EXPECT_FALSE(hf::high_latitude_path(c.tx, c.rx, hf::conventions::reference)) << c.file;
    int modes = 0;
    for (const auto& h : hours) {
      const std::string where = std::string(c.file) + " label " + std::to_string(h.label);
      const double t = h.label - 1.0;
      // Per F2 mode: the factors at the midpoint, read at the UT.
      for (const auto& m : h.modes) {
        if (m.e || m.bmuf <= 0.0) continue;
        const hf::decile_factors d = hf::f2_muf_deciles(std::fabs(mid.lat), t, season, c.r12);
        EXPECT_NEAR(d.lower, m.printed.at("Lower decile"), PRINTED_3) << where;
        EXPECT_NEAR(d.upper, m.printed.at("Upper decile"), PRINTED_3) << where;
        const hf::decile_factors printed{m.printed.at("Lower decile"), m.printed.at("Upper decile")};
        EXPECT_NEAR(hf::support_probability(c.f, m.bmuf, printed), m.printed.at("Fprob"), PRINTED_3) << where;
        ++modes;
      }
      hf::noise_budget n;
      n.atmospheric = printed_noise(h, "Atmospheric");
      n.man_made = printed_noise(h, "Man made");
      n.galactic = printed_noise(h, "Galactic");
      const hf::deviations day = hf::day_to_day_deviations(c.f, h.printed.at("basic MUF"), false);
      const hf::deviations snr = hf::snr_deviations(day, n);
      EXPECT_NEAR(snr.upper, h.printed.at("Upper decile deviation signal-to-noise ratio"), PRINTED_3) << where;
      EXPECT_NEAR(snr.lower, h.printed.at("Lower decile deviation signal-to-noise ratio"), PRINTED_3) << where;
      const hf::deviations printed{h.printed.at("Upper decile deviation signal-to-noise ratio"),
                                   h.printed.at("Lower decile deviation signal-to-noise ratio")};
      const double median = h.printed.at("Monthly median resultant signal-to-noise ratio");
      EXPECT_NEAR(hf::circuit_reliability(median, c.required_snr, printed), h.printed.at("Basic Circuit Reliability"),
                  PRINTED_3)
          << where;
    }
    EXPECT_EQ(modes > 0, std::string(c.file) != "sydney_201805_10_31_B4.out") << c.file;
  }
}

TEST(Reliability, LongPathMufDecilesAtTheControlPointOfItsMuf) {
  const spread_case& c = CASES[2];
  const auto hours = hf_test::read_dump(c.file);
  ASSERT_EQ(hours.size(), 1u);
  const auto& h = hours[0];
  hf::predict_options o;
  o.model.foF2_maps = plasma::foF2_map_set::ccir;
  o.geometry = hf::geometry_source::method;
  o.c = hf::conventions::reference;
  const hf::prediction p = hf::hf_predict(c.tx, c.rx, c.month, h.label - 1.0, c.r12, {c.f}, o);
  const geo_point at = p.long_path.muf_point;
  const hf::decile_factors d = hf::f2_muf_deciles(std::fabs(at.lat), h.label - 1.0,
                                                  hf::season_of(hf::path_point(c.tx, c.rx, 0.5), c.month), c.r12);
  const double bmuf = h.printed.at("basic MUF");
  EXPECT_NEAR(d.upper * bmuf, h.printed.at("10% MUF"), PRINTED_3);
  EXPECT_NEAR(d.lower * bmuf, h.printed.at("90% MUF"), PRINTED_3);
}

// A ray that lands at f is a mode whose median MUF is at least f. Moscow-
// Birmingham at 06 UT: a 1F ray (apex near 196 km) lands at 14 MHz while
// the 1F MUF search brackets another nose at 6 MHz; the mode and the
// frequency were given no support at all.
TEST(Reliability, ALandedRayIsSupportedOnHalfTheDaysAtLeast) {
  const hf::prediction p = hf::hf_predict({55.75, 37.58}, {52.4862, -1.8904}, 5, 6.0, 10.0, {14.0});
  int landed = 0;
  for (const hf::predicted_mode& m : p.modes) {
    if (std::isnan(m.apex)) continue;
    ++landed;
    EXPECT_GE(m.probability, 0.5) << m.hops << (m.layer == hf::layer_class::e ? "E" : "F");
  }
  ASSERT_GT(landed, 0);
  EXPECT_GE(p.frequencies[0].probability, 0.5);
}

TEST(Reliability, PredictionsSpreadAboutTheirMediansByFrequency) {
  const geo_point moscow{55.75, 37.58}, birmingham{52.4862, -1.8904};
  std::vector<double> f;
  for (double v = 2.0; v <= 30.0; v += 1.0) f.push_back(v);
  hf::predict_options o;
  o.geometry = hf::geometry_source::method;
  o.power = -10.0;
  const hf::prediction p = hf::hf_predict(moscow, birmingham, 5, 18.0, 10.0, f, o);
  ASSERT_FALSE(std::isnan(p.basic_muf));
  double last = 1.0;
  for (const hf::frequency_result& r : p.frequencies) {
    const std::string at = std::to_string(r.frequency) + " MHz";
    EXPECT_GT(r.field_upper, r.field) << at;
    EXPECT_LT(r.field_lower, r.field) << at;
    EXPECT_GT(r.snr_upper - r.snr, r.field_upper - r.field - 1e-9) << at;  // the noise spreads it further
    EXPECT_GE(r.probability, 0.0) << at;
    EXPECT_LE(r.probability, last) << at;  // never more likely at a higher frequency
    last = r.probability;
    EXPECT_GE(r.reliability, 0.0) << at;
    EXPECT_LE(r.reliability, 100.0) << at;
  }
  EXPECT_EQ(p.frequencies.front().probability, 1.0);
  EXPECT_EQ(p.frequencies.back().probability, 0.0);
  // Half the days at the highest MUF; half the days reach a required SNR
  // equal to the median.
  double highest = 0.0;
  for (double v : p.muf_f)
    if (!std::isnan(v)) highest = std::fmax(highest, v);
  o.required_snr = p.frequencies[12].snr;
  const hf::prediction q = hf::hf_predict(moscow, birmingham, 5, 18.0, 10.0, {highest, f[12]}, o);
  EXPECT_NEAR(q.frequencies[0].probability, 0.5, 1e-12);
  EXPECT_NEAR(q.frequencies[1].reliability, 50.0, 1e-9);
}

}  // namespace
