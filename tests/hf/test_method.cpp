// The short-path method against the reference outputs, with the method's own
// geometry (elevations as printed, slant ranges, penetration points and
// control points from the straight-line formulas): the auxiliary models at
// the control points, every loss term through the basic loss, the basic MUFs
// from the printed control-point ionosphere, field strength, power and SNR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "method.h"
#include "noise.h"
#include "reference_cases.h"

namespace {

using hf::conventions;
using hf::geo_point;
using hf::layer_class;

// Values printed to 3 decimals; also the bound of the field strength, power
// and SNR of the dumps, which agree to 0.0008 dB.
constexpr double PRINTED_3 = 0.002;
// Moscow-Birmingham from the report's elevations and losses (printed to two
// decimals): basic loss, field strength and power within 0.024 dB.
constexpr double MOSCOW_LOSS_TOL = 0.05;

struct dump_case {
  const char* file;
  geo_point tx, rx;
  int month;
  double r12, f, power;  // MHz, dB(1 kW)
  bool isotropic;
  double loss_tol;  // dB, basic loss: about twice the largest difference found
};

const dump_case DUMPS[] = {
    // Largest basic-loss differences: 0.0010 dB and 0.0054 dB.
    {"itu_old.out", {1.42, 103.73}, {40.0, 116.4}, 1, 140.0, 6.2, 0.0, true, 0.002},
    {"caracas_201805_10_31_B4.out", {10.48, -66.9}, {52.4862, -1.8904}, 5, 10.0, 14.0, -10.0, false, 0.011},
};

hf::control_ionosphere ionosphere_of(const hf_test::dump_point& p) {
  return {p.fof2, p.m3000, p.foe, p.fh300};
}

TEST(MethodParity, PathDumpsEveryModeAndControlPoint) {
  for (const dump_case& c : DUMPS) {
    const auto hours = hf_test::read_dump(c.file);
    ASSERT_FALSE(hours.empty()) << c.file;
    double worst_lb = 0.0, worst_muf = 0.0, worst_elev = 0.0;
    for (const auto& h : hours) {
      const std::string where = std::string(c.file) + " label " + std::to_string(h.label);
      const double t = h.label - 1.0;
      int n0 = 0;
      for (const auto& m : h.modes)
        if (!m.e && m.bmuf > 0.0 && n0 == 0) n0 = m.hops;
      ASSERT_GT(n0, 0) << where;
      const hf::path_context path =
          hf::make_path(c.tx, c.rx, c.month, t, c.r12, h.dmax, h.distance / n0, conventions::reference);
      EXPECT_NEAR(path.distance, h.distance, 0.005) << where;

      // Control points: position, field, foE and the Sun.
      const auto cps = hf::control_points(c.tx, c.rx, layer_class::f, h.dmax, path.d0);
      ASSERT_EQ(cps.size(), h.points.size()) << where;
      for (std::size_t i = 0; i < cps.size(); ++i) {
        const auto& p = h.points[i];
        const std::string at = where + " " + p.name;
        EXPECT_NEAR(cps[i].lat, p.lat, PRINTED_3) << at;
        EXPECT_NEAR(cps[i].lon, p.lon, PRINTED_3) << at;
        const geo_point printed{p.lat, p.lon};
        const hf::field_values f100 = hf::magnetic_field(printed, 100.0);
        EXPECT_NEAR(f100.dip, p.dip100, PRINTED_3) << at;
        EXPECT_NEAR(f100.gyrofrequency, p.fh100, PRINTED_3) << at;
        EXPECT_NEAR(hf::magnetic_field(printed, 300.0).gyrofrequency, p.fh300, PRINTED_3) << at;
        EXPECT_NEAR(hf::solar_zenith(printed, c.month, t), p.chi, PRINTED_3) << at;
        EXPECT_NEAR(hf::critical_frequency_e(printed, c.month, t, c.r12, conventions::reference), p.foe,
                    PRINTED_3)
            << at;
      }

      // Mirror height from M(3000)F2 of the control point with the lowest
      // foF2 (the reference passes over T+1000), elevation from it.
      std::size_t low = 1;
      for (std::size_t i = 2; i < h.points.size(); ++i)
        if (h.points[i].fof2 < h.points[low].fof2) low = i;
      const double hr = std::min(1490.0 / h.points[low].m3000 - 176.0, 500.0);

      std::vector<double> fields;
      for (const auto& m : h.modes) {
        if (m.e || m.bmuf <= 0.0) continue;
        const std::string at = where + " " + std::to_string(m.hops) + "F2";
        const double fb = hf::f2_basic_muf(m.hops, n0, h.distance, h.dmax, ionosphere_of(h.points[2]),
                                           ionosphere_of(h.points[1]), ionosphere_of(h.points[3]));
        // From foF2, M(3000)F2 and foE as printed (3 decimals each).
        EXPECT_NEAR(fb, m.bmuf, 0.005) << at;
        worst_muf = std::max(worst_muf, std::fabs(fb - m.bmuf));
        const double elev = hf::mirror_elevation(h.distance / m.hops, hr);
        // M(3000)F2 is printed to 3 decimals: 0.0005 moves hr by up to 0.1 km.
        EXPECT_NEAR(elev, m.elevation, 0.01) << at;
        worst_elev = std::max(worst_elev, std::fabs(elev - m.elevation));

        const hf::mode_geometry g = hf::method_geometry(path, m.hops, layer_class::f, m.elevation, m.bmuf);
        const hf::mode_losses l = hf::mode_loss(path, g, c.f);
        EXPECT_NEAR(l.basic, m.basic_loss, c.loss_tol) << at;
        EXPECT_EQ(l.ground, 2.0 * (m.hops - 1)) << at;
        worst_lb = std::max(worst_lb, std::fabs(l.basic - m.basic_loss));
        if (c.isotropic) {
          const double ew = hf::field_strength(c.power, 0.0, c.f, l.basic);
          EXPECT_NEAR(ew, m.field, PRINTED_3) << at;
          fields.push_back(ew);
        } else {
          fields.push_back(m.field);
        }
      }
      const double es = hf::power_sum(fields);
      EXPECT_NEAR(es, h.es, PRINTED_3) << where;
      if (c.isotropic) {
        const double pr = hf::received_power(es, 0.0, c.f);
        EXPECT_NEAR(pr, h.pr, PRINTED_3) << where;
        const hf::noise_budget n = hf::noise_at(c.rx, c.month, t, c.f, hf::man_made_environment::rural);
        EXPECT_NEAR(hf::signal_to_noise(pr, n, 1000.0), h.snr, PRINTED_3) << where;
      }
    }
    std::printf("%s: largest |difference| basic loss %.4f dB, basic MUF %.4f MHz, elevation %.4f deg\n",
                c.file, worst_lb, worst_muf, worst_elev);
  }
}

TEST(MethodParity, MoscowBirminghamTwelveHours) {
  // Columns: month, label, f, elevation, Pr, Grw, SNR, BCR, mode, elevation,
  // delay, Lb, probability, height, Prw, Grw, Ew, BMUF, Es, El of the 1F2 mode.
  const auto rows = hf_test::read_report("moscow_201805_10_31_B4.out");
  ASSERT_EQ(rows.size(), 12u);
  const geo_point tx{55.75, 37.58}, rx{52.4862, -1.8904};
  double worst_lb = 0.0;
  for (const auto& r : rows) {
    const int label = static_cast<int>(r[1]);
    const std::string where = "label " + std::to_string(label);
    const double t = label - 1.0, f = r[2], gain = r[15];
    // D = 2562 km lies within dmax: three control points.
    const hf::path_context path = hf::make_path(tx, rx, 5, t, 10.0, hf::LONGEST_HOP, 2562.1, conventions::reference);
    EXPECT_NEAR(path.distance, 2562.1, 0.1);
    const hf::mode_geometry g = hf::method_geometry(path, 1, layer_class::f, r[9], r[17]);
    const hf::mode_losses l = hf::mode_loss(path, g, f);
    EXPECT_NEAR(l.basic, r[11], MOSCOW_LOSS_TOL) << where;
    worst_lb = std::max(worst_lb, std::fabs(l.basic - r[11]));
    const double ew = hf::field_strength(-10.0, gain, f, l.basic);
    EXPECT_NEAR(ew, r[16], MOSCOW_LOSS_TOL) << where;
    EXPECT_NEAR(hf::received_power(ew, gain, f), r[14], MOSCOW_LOSS_TOL) << where;
    const hf::noise_budget n = hf::noise_at(rx, 5, t, f, hf::man_made_environment::residential);
    EXPECT_NEAR(hf::signal_to_noise(r[4], n, 1.0), r[6], 0.011) << where;
  }
  std::printf("moscow: largest |difference| basic loss %.4f dB\n", worst_lb);
}

// The extraordinary wave's part of the basic MUF: the midpoint's
// (fH/2)(1 - d/dmax) up to dmax; beyond it the term of the control point d0/2
// from an end that sets the MUF, with its own fH (not the midpoint's); never
// negative, where the method's linear term would be for a hop beyond dmax.
TEST(MethodTerms, ExtraordinaryTermOfTheControlPoints) {
  const auto hours = hf_test::read_dump("itu_old.out");
  ASSERT_FALSE(hours.empty());
  const auto& pts = hours[0].points;  // T+1000, T+d0/2, M, R-d0/2, R-1000
  ASSERT_EQ(pts.size(), 5u);
  const hf::control_ionosphere near_tx = ionosphere_of(pts[1]), mid = ionosphere_of(pts[2]),
                               near_rx = ionosphere_of(pts[3]);
  for (int n : {1, 2, 3})
    EXPECT_NEAR(hf::extraordinary_term(n, 1, 3000.0, 4000.0, mid, mid, mid),
                (mid.fh / 2.0) * (1.0 - (3000.0 / n) / 4000.0), 1e-12)
        << n;

  const double d = hours[0].distance, d0 = d / 2.0;  // 4477 km, beyond dmax = 4000 km; n0 = 2
  const bool tx_sets = hf::f2_muf(d0, near_tx, 4000.0) < hf::f2_muf(d0, near_rx, 4000.0);
  const hf::control_ionosphere& setter = tx_sets ? near_tx : near_rx;
  const double term = hf::extraordinary_term(2, 2, d, 4000.0, mid, near_tx, near_rx);
  EXPECT_NEAR(term, (setter.fh / 2.0) * (1.0 - d0 / 4000.0), 1e-9);
  EXPECT_GT(std::fabs(setter.fh - mid.fh), 0.05);  // 0.07 MHz apart: the case tells the two apart
  hf::control_ionosphere other_mid = mid;
  other_mid.fh = 2.0 * mid.fh;
  EXPECT_EQ(hf::extraordinary_term(2, 2, d, 4000.0, other_mid, near_tx, near_rx), term);
  // One hop of 4477 km: the method's term is negative there.
  EXPECT_LT((setter.fh / 2.0) * (1.0 - d / 4000.0), 0.0);
  EXPECT_EQ(hf::extraordinary_term(1, 1, d, 4000.0, mid, near_tx, near_rx), 0.0);
}

TEST(MethodTerms, AboveMufLossBranches) {
  struct row {
    double f, fb;
    layer_class layer;
    double distance, expected;
  };
  const row rows[] = {
      {10.0, 12.0, layer_class::f, 5000.0, 0.0},                 // below the MUF
      {14.0, 8.689, layer_class::f, 7404.893, 70.0 * (14.0 / 8.689 - 1.0) + 8.0},  // D > 3000: linear
      {14.0, 5.0, layer_class::f, 7404.893, 80.0},               // capped
      {14.0, 8.94, layer_class::f, 2562.1, 36.0 * std::sqrt(14.0 / 8.94 - 1.0) + 5.0},
      {14.0, 2.0, layer_class::f, 2562.1, 60.0},
      {5.0, 4.0, layer_class::e, 1000.0, 46.0 * 0.5 + 5.0},
      {15.0, 1.0, layer_class::e, 1000.0, 58.0},
  };
  for (const row& r : rows)
    EXPECT_NEAR(hf::above_muf_loss(r.f, r.fb, r.layer, r.distance), r.expected, 1e-4) << r.f << " " << r.fb;
}

TEST(MethodTerms, AuroralLossTableAndConventions) {
  // A control point at geomagnetic latitude ~65 N (62.5-67.5 band): 55 N, 10 E.
  const geo_point cp{62.0, -40.0};
  const double phi_m = hf::geomagnetic_latitude(cp);
  ASSERT_GT(phi_m, 67.5);
  ASSERT_LT(phi_m, 72.5);
  // January, short hop, mid-path local time 8 h (07-10 bin): winter row 67.5-72.5 = 12.8.
  EXPECT_DOUBLE_EQ(hf::auroral_loss({cp}, 1000.0, 1, 8.0 + 40.0 / 15.0, -40.0), 12.8);
  // Long hop: table (b) winter, 7.0.
  EXPECT_DOUBLE_EQ(hf::auroral_loss({cp}, 3000.0, 1, 8.0 + 40.0 / 15.0, -40.0), 7.0);
  // The same point in the south in January is summer: 6.2 in table (a).
  const geo_point south{-62.0, 140.0};
  const double band = std::fabs(hf::geomagnetic_latitude(south));
  if (band >= 67.5 && band < 72.5) {
    EXPECT_DOUBLE_EQ(hf::auroral_loss({south}, 1000.0, 1, 8.0 - 140.0 / 15.0, 140.0), 6.2);
  }
  // Low geomagnetic latitudes have none.
  EXPECT_EQ(hf::auroral_loss({{0.0, 0.0}}, 1000.0, 1, 8.0, 0.0), 0.0);
}

TEST(MethodTerms, PenetrationFactorShape) {
  EXPECT_DOUBLE_EQ(hf::penetration_factor(12.0), 1.0);
  EXPECT_DOUBLE_EQ(hf::penetration_factor(-1.0), 0.0);
  // Just above foE the factor is at its cap, 0.53 / 0.34 (the fit below T = 1
  // ends at 0.504: the published curve steps there).
  EXPECT_DOUBLE_EQ(hf::penetration_factor(1.0 + 1e-9), 0.53 / 0.34);
  EXPECT_NEAR(hf::penetration_factor(6.1), (0.34 + 3.9 * 0.02 / 7.8) / 0.34, 1e-12);
  for (double t : {2.2, 10.0}) {
    EXPECT_NEAR(hf::penetration_factor(t - 1e-9), hf::penetration_factor(t + 1e-9), 0.02) << t;
  }
}

}  // namespace
