// Paths beyond 7000 km: the long-path method's reference frequencies,
// geometry and field against the reference outputs of a 7405 km path (the
// field blended with the short-path modes') and a 17038 km path (the
// long-path field alone), and the behaviour of the field around fL and fM.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "predict.h"
#include "reference_cases.h"

namespace {

using hf::geo_point;

constexpr double PRINTED_3 = 0.002;  // values printed to 3 decimals
// fM from our own foF2 and M(3000)F2 maps at the control points at every
// hour of the day, which differ from the printed control points by a few
// hundredths of a MHz: 0.41 MHz at most (7405 km), 0.023 MHz (17038 km).
constexpr double MAPS_FM_TOL = 0.6;  // MHz

struct long_case {
  const char* file;
  geo_point tx, rx;
};

const long_case CASES[] = {
    {"caracas_201805_10_31_B4.out", {10.48, -66.9}, {52.4862, -1.8904}},
    {"sydney_201805_10_31_B4.out", {-33.87, 151.17}, {52.4862, -1.8904}},
};

constexpr int MAY = 5;
constexpr double R12 = 10.0, F = 14.0, POWER = -10.0;  // MHz, dB(1 kW)

double printed(const hf_test::dump_hour& h, const char* label) { return h.printed.at(label); }

TEST(LongPath, GeometryLowerReferenceAndFieldOfTheReferenceCases) {
  // Everything but fM from the geometry, the field model and the Sun; the
  // field from the printed fM, fL and fH.
  const hf::ionosphere_at flat = [](const geo_point&, double) { return hf::control_ionosphere{8.0, 3.0, 0.0, 1.0}; };
  for (const long_case& c : CASES) {
    const auto hours = hf_test::read_dump(c.file);
    ASSERT_FALSE(hours.empty()) << c.file;
    double worst_fl = 0.0, worst_field = 0.0;
    for (const auto& h : hours) {
      const std::string where = std::string(c.file) + " label " + std::to_string(h.label);
      hf::long_path_references lp =
          hf::long_path(c.tx, c.rx, MAY, h.label - 1.0, R12, flat, hf::conventions::reference);
      EXPECT_NEAR(lp.distance, printed(h, "distance"), PRINTED_3) << where;
      EXPECT_NEAR(lp.slant_range, printed(h, "slant range"), PRINTED_3) << where;
      EXPECT_NEAR(lp.e0, printed(h, "Free-space Field Strength 3 MW e.i.r.p. (dB(1uV/m)"), PRINTED_3) << where;
      EXPECT_NEAR(lp.focusing, printed(h, "Increased Long Distance Field Strength due to Focusing (dB)"), PRINTED_3)
          << where;
      EXPECT_NEAR(lp.fh, printed(h, "Mean gyrofrequency (T + dM/2 & R - dM/2)"), PRINTED_3) << where;
      EXPECT_NEAR(lp.fl, printed(h, "Lower Reference Frequency (MHz)"), PRINTED_3) << where;
      worst_fl = std::max(worst_fl, std::fabs(lp.fl - printed(h, "Lower Reference Frequency (MHz)")));

      lp.fm = printed(h, "Upper Reference Frequency (MHz)");
      lp.fl = printed(h, "Lower Reference Frequency (MHz)");
      lp.fh = printed(h, "Mean gyrofrequency (T + dM/2 & R - dM/2)");
      EXPECT_NEAR(hf::long_path_scale(lp, F), printed(h, "Scale factor f(f ,fL, fM, fH)"), PRINTED_3) << where;
      const double gain = printed(h, "Max Antenna Gain G_tl (0 to 8 deg)");
      const double el = hf::long_path_field(lp, F, POWER, gain);
      // F times E0 (~60 dB): the printed F, fM and fL carry 0.0005 each.
      EXPECT_NEAR(el, printed(h, "Field Strength           (D > 9000 km)"), 0.01) << where;
      worst_field = std::max(worst_field, std::fabs(el - printed(h, "Field Strength           (D > 9000 km)")));
      if (lp.distance < hf::LONG_PATH_ALONE) {
        EXPECT_NEAR(hf::blended_field(printed(h, "Field Strength (7000 km > D)"),
                                      printed(h, "Field Strength           (D > 9000 km)"), lp.distance),
                    printed(h, "Field Strength (7000 km < D < 9000 km)"), PRINTED_3)
            << where;
      }
    }
    std::printf("%s: largest |difference| fL %.4f MHz, long-path field %.4f dB\n", c.file, worst_fl, worst_field);
  }
}

TEST(LongPath, FieldIsZeroScaledAtTheReferenceFrequenciesAndPeaksBetween) {
  hf::long_path_references lp;
  lp.fm = 20.0;
  lp.fl = 5.0;
  lp.fh = 1.2;
  lp.e0 = 60.0;
  EXPECT_NEAR(hf::long_path_scale(lp, lp.fm), 0.0, 1e-12);
  EXPECT_NEAR(hf::long_path_scale(lp, lp.fl), 0.0, 1e-12);
  const double peak = std::sqrt((lp.fm + lp.fh) * (lp.fl + lp.fh)) - lp.fh;
  const double a = (lp.fm + lp.fh) * (lp.fm + lp.fh), b = (lp.fl + lp.fh) * (lp.fl + lp.fh);
  EXPECT_NEAR(hf::long_path_scale(lp, peak), (std::sqrt(a) - std::sqrt(b)) * (std::sqrt(a) - std::sqrt(b)) / (a + b),
              1e-12);
  EXPECT_LT(hf::long_path_scale(lp, 25.0), 0.0);  // not floored outside (fL, fM)
  EXPECT_LT(hf::long_path_scale(lp, 3.0), 0.0);
  // The blend: the short-path field at 7000 km, the long-path one at 9000;
  // no short-path mode counts as zero field.
  EXPECT_NEAR(hf::blended_field(10.0, -20.0, 7000.0), 10.0, 1e-12);
  EXPECT_NEAR(hf::blended_field(10.0, -20.0, 9000.0), -20.0, 1e-12);
  EXPECT_NEAR(hf::blended_field(NAN, -20.0, 8000.0), 100.0 * std::log10(0.5 * std::pow(10.0, -0.2)), 1e-12);
}

hf::prediction predict_label(const long_case& c, int label, double gain) {
  hf::predict_options o;
  o.power = POWER;
  o.tx_gain.gain = {gain};
  o.rx_gain.gain = {gain};
  o.bandwidth = 1.0;
  o.model.foF2_maps = plasma::foF2_map_set::ccir;
  o.geometry = hf::geometry_source::method;
  o.c = hf::conventions::reference;
  o.threads = 1;
  return hf::hf_predict(c.tx, c.rx, MAY, label - 1.0, R12, {F}, o);
}

TEST(LongPath, PredictionsBeyond7000KmFromOurMaps) {
  for (const long_case& c : CASES) {
    const auto hours = hf_test::read_dump(c.file);
    double worst_fm = 0.0, worst_field = 0.0;
    for (const auto& h : hours) {
      const std::string where = std::string(c.file) + " label " + std::to_string(h.label);
      const double gain = printed(h, "Max Antenna Gain G_tl (0 to 8 deg)");
      const hf::prediction p = predict_label(c, h.label, gain);
      ASSERT_EQ(p.frequencies.size(), 1u);
      const hf::frequency_result& r = p.frequencies[0];
      const double fm = printed(h, "Upper Reference Frequency (MHz)");
      EXPECT_NEAR(p.long_path.fm, fm, MAPS_FM_TOL) << where;
      worst_fm = std::max(worst_fm, std::fabs(p.long_path.fm - fm));
      // The long-path field from our fM and fL, blended below 9000 km with
      // the power sum of our short-path modes; the power into the largest
      // low-angle gain.
      const double el = hf::long_path_field(p.long_path, F, POWER, gain);
      std::vector<double> modes;
      for (const hf::predicted_mode& m : p.modes) modes.push_back(m.field);
      const double expected = p.distance < hf::LONG_PATH_ALONE
                                  ? hf::blended_field(modes.empty() ? NAN : hf::power_sum(modes), el, p.distance)
                                  : el;
      EXPECT_NEAR(r.field, expected, 1e-9) << where;
      if (p.distance >= hf::LONG_PATH_ALONE) {
        EXPECT_NEAR(r.field, printed(h, "Field Strength           (D > 9000 km)"), 0.1) << where;
        worst_field = std::max(worst_field, std::fabs(r.field - printed(h, "Field Strength           (D > 9000 km)")));
      }
      EXPECT_NEAR(r.power, r.field + gain - 20.0 * std::log10(F) - 107.2, 1e-9) << where;
      EXPECT_EQ(p.modes.empty(), p.distance >= hf::LONG_PATH_ALONE) << where;
      if (p.distance >= hf::LONG_PATH_ALONE) {
        EXPECT_EQ(p.muf, p.long_path.bmuf) << where;
      }
    }
    std::printf("%s from our maps: largest |difference| fM %.3f MHz, long-path field %.3f dB\n", c.file, worst_fm,
                worst_field);
  }
}

}  // namespace

namespace {

TEST(LongPath, TheLongWayRoundRunsTheOtherArc) {
  const geo_point sydney{-33.87, 151.17}, birmingham{52.4862, -1.8904};
  const double around = 2.0 * hf::PI * hf::EARTH_RADIUS;
  const double d = hf::great_circle_distance(sydney, birmingham);
  EXPECT_NEAR(hf::arc_length(sydney, birmingham, true), around - d, 1e-9);
  // Its ends are the path's; its midpoint the antipode of the short arc's.
  const geo_point start = hf::arc_point(sydney, birmingham, 0.0, true);
  const geo_point end = hf::arc_point(sydney, birmingham, 1.0, true);
  const geo_point mid = hf::arc_point(sydney, birmingham, 0.5, true);
  const geo_point short_mid = hf::path_point(sydney, birmingham, 0.5);
  EXPECT_LT(hf::great_circle_distance(start, sydney), 1e-6);
  EXPECT_LT(hf::great_circle_distance(end, birmingham), 1e-6);
  EXPECT_LT(hf::great_circle_distance(mid, {-short_mid.lat, short_mid.lon + 180.0}), 1e-6);
  // A quarter of the way round: a quarter of the long arc from tx and from the midpoint.
  const geo_point quarter = hf::arc_point(sydney, birmingham, 0.25, true);
  EXPECT_NEAR(hf::great_circle_distance(sydney, quarter), 0.25 * (around - d), 1e-6);
  EXPECT_NEAR(hf::great_circle_distance(quarter, mid), 0.25 * (around - d), 1e-6);

  hf::predict_options o;
  o.geometry = hf::geometry_source::method;
  o.way = hf::path_way::long_way;
  const hf::prediction p = hf::hf_predict(sydney, birmingham, 5, 11.0, 10.0, {10.0, 14.0}, o);
  EXPECT_NEAR(p.distance, around - d, 1e-9);
  EXPECT_NEAR(p.long_path.mid.lat, mid.lat, 1e-9);
  EXPECT_TRUE(p.modes.empty());
  for (const hf::frequency_result& r : p.frequencies) EXPECT_TRUE(std::isfinite(r.field));
}

}  // namespace
