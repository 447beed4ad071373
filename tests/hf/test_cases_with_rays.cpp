// The reference test cases through hf_predict: once with the method's own
// geometry on the model ionosphere (mirror heights and basic MUFs from the
// maps) and once with the traced rays. Neither can match the reference to
// the last dB: the maps, the profile and the rays differ from its
// ionosphere; the tests bound the differences and print them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "predict.h"
#include "reference_cases.h"

namespace {

using hf::geo_point;

struct compared {
  double worst = 0.0, sum = 0.0, sum2 = 0.0;
  int count = 0;
  void add(double d) {
    worst = std::max(worst, std::fabs(d));
    sum += d;
    sum2 += d * d;
    ++count;
  }
  double mean() const { return sum / count; }
  double sd() const { return std::sqrt(std::max(sum2 / count - mean() * mean(), 0.0)); }
};

void report(const char* what, const compared& c) {
  std::printf("%-44s n %2d  mean %+6.2f dB  sd %5.2f dB  largest |d| %5.2f dB\n", what, c.count, c.mean(), c.sd(),
              c.worst);
}

hf::prediction run(const geo_point& tx, const geo_point& rx, int month, double t, double ssn, double f,
                   hf::predict_options o, hf::geometry_source g) {
  o.geometry = g;
  return hf::hf_predict(tx, rx, month, t, ssn, {f}, o);
}

TEST(CasesWithRays, KranjiBeijing) {
  hf::predict_options o;
  o.bandwidth = 1000.0;
  o.environment = hf::man_made_environment::rural;
  for (auto g : {hf::geometry_source::method, hf::geometry_source::rays}) {
    const hf::prediction p = run({1.42, 103.73}, {40.0, 116.4}, 1, 1.0, 140.0, 6.2, o, g);
    const double es = p.frequencies[0].field;
    std::printf("TC1 %s: Es %.2f (reference -9.12), SNR %.2f (-3.77), MUF 2F %.2f (27.77)\n",
                g == hf::geometry_source::rays ? "rays  " : "method", es, p.frequencies[0].snr, p.muf_f[1]);
    if (g == hf::geometry_source::method) {
      // Only the maps differ from the reference here: within half a dB.
      EXPECT_NEAR(es, -9.122, 0.5);
    } else {
      // The model's E layer (foE near 3 MHz at 9 LT) reflects 6.2 MHz at the
      // low elevations of a 2F mode, which the method does not test beyond
      // 4000 km: the rays give E modes and 4F, 6F instead, and a weaker field.
      EXPECT_LT(es, -15.0);
      EXPECT_NEAR(p.muf_f[1], 27.77, 0.1 * 27.77);
    }
  }
}

TEST(CasesWithRays, MoscowBirminghamTwelveHours) {
  const auto rows = hf_test::read_report("moscow_201805_10_31_B4.out");
  hf::predict_options o;
  o.power = -10.0;
  o.bandwidth = 1.0;
  // The dipole's gain as printed per hour (Gt = Grw on this path).
  compared method, rays;
  double noon_rays_muf = 0.0;
  for (const auto& r : rows) {
    const int label = static_cast<int>(r[1]);
    if (label != 2 && label != 8 && label != 12 && label != 18 && label != 22) continue;
    o.tx_gain.gain = {r[15]};
    o.rx_gain.gain = {r[15]};
    const double t = r[1] - 1.0;
    const hf::prediction pm = run({55.75, 37.58}, {52.4862, -1.8904}, 5, t, 10.0, 14.0, o, hf::geometry_source::method);
    const hf::prediction pr = run({55.75, 37.58}, {52.4862, -1.8904}, 5, t, 10.0, 14.0, o, hf::geometry_source::rays);
    method.add(pm.frequencies[0].field - r[18]);
    rays.add(pr.frequencies[0].field - r[18]);
    if (label == 12) noon_rays_muf = pr.muf_f[0];
    std::printf("TC2 label %2d: Es reference %7.2f method %7.2f rays %7.2f; 1F MUF reference %5.2f method %5.2f rays %5.2f\n",
                label, r[18], pm.frequencies[0].field, pr.frequencies[0].field, r[17], pm.muf_f[0], pr.muf_f[0]);
  }
  report("TC2 Moscow-Birmingham Es, method geometry", method);
  report("TC2 Moscow-Birmingham Es, rays", rays);
  // Bounds of the measured differences (see the printed table): near the
  // MUF a few per cent of foF2 from other maps move the above-MUF loss by
  // 10 to 20 dB (label 22); at noon the E layer screens the 1F rays.
  EXPECT_LT(method.sd(), 11.0);
  EXPECT_LT(std::fabs(method.mean()), 5.0);
  EXPECT_LT(rays.sd(), 12.0);
  EXPECT_LT(std::fabs(rays.mean()), 6.0);
  EXPECT_TRUE(std::isnan(noon_rays_muf)) << "1F rays at noon";
}

TEST(CasesWithRays, LuxembourgBockhackenTwentyFourHours) {
  const auto rows = hf_test::read_report("1-8-84.out");
  hf::predict_options o;
  o.bandwidth = 1000.0;
  o.environment = hf::man_made_environment::rural;
  compared method, rays;
  const geo_point tx{49.6666666667, 6.31666666667}, rx{51.1166666667, 7.26666666667};
  for (const auto& r : rows) {
    const double t = r[1] - 1.0;
    method.add(run(tx, rx, 8, t, 37.0, 6.1, o, hf::geometry_source::method).frequencies[0].field - r[6]);
    rays.add(run(tx, rx, 8, t, 37.0, 6.1, o, hf::geometry_source::rays).frequencies[0].field - r[6]);
  }
  report("TC4 Luxembourg-Bockhacken E, method geometry", method);
  report("TC4 Luxembourg-Bockhacken E, rays", rays);
  EXPECT_LT(method.sd(), 7.0);
  EXPECT_LT(std::fabs(method.mean()), 4.0);
  // The rays know no magnetic field: their MUF lacks the method's fH / 2 and
  // more hours fall above it, with above-MUF losses: lower on average.
  EXPECT_LT(rays.sd(), 7.0);
  EXPECT_GT(rays.mean(), -10.0);
  EXPECT_LT(rays.mean(), 0.0);
}

}  // namespace
