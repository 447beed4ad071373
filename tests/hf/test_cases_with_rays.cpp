// The reference test cases through hf_predict: once with the method's own
// geometry on the model ionosphere (mirror heights and basic MUFs from the
// maps) and once with the traced rays. Neither can match the reference to
// the last dB: the maps, the profile and the rays differ from its
// ionosphere. The field strengths' differences are printed; each bound is a
// window about the measured mean, narrow enough that a shift of a few times
// the mean's own scatter (sd / sqrt(n)) fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "predict.h"
#include "reference_cases.h"

namespace {

using hf::geo_point;
using hf::geometry_source;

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

// An hour of a case: UT, the reference field strength (dB(1 uV/m)) and the
// antennas' gain (dBi, the same at both ends).
struct hour {
  double t, es, gain;
};

// The rows of a report: the hours of `labels` (all when empty), the field
// strength from column es_column, the gain from gain_column (none if < 0).
std::vector<hour> report_hours(const char* file, std::vector<int> labels, int es_column, int gain_column) {
  std::vector<hour> hours;
  for (const auto& r : hf_test::read_report(file)) {
    const int label = static_cast<int>(r[1]);
    if (!labels.empty() && std::find(labels.begin(), labels.end(), label) == labels.end()) continue;
    hours.push_back({r[1] - 1.0, r[static_cast<std::size_t>(es_column)],
                     gain_column < 0 ? 0.0 : r[static_cast<std::size_t>(gain_column)]});
  }
  return hours;
}

struct bounds {
  double mean_lo, mean_hi, sd_max;  // dB
};

struct rays_case {
  const char* name;
  geo_point tx, rx;
  int month;
  double ssn, f, power, bandwidth;
  hf::man_made_environment environment;
  std::vector<hour> hours;
  bool gains;  // the hours' gains on both antennas
  bounds method, rays;
};

hf::prediction run(const rays_case& c, const hour& h, geometry_source g) {
  hf::predict_options o;
  o.power = c.power;
  o.bandwidth = c.bandwidth;
  o.environment = c.environment;
  if (c.gains) {
    o.tx_gain.gain = {h.gain};
    o.rx_gain.gain = {h.gain};
  }
  o.geometry = g;
  return hf::hf_predict(c.tx, c.rx, c.month, h.t, c.ssn, {c.f}, o);
}

void check(const char* what, const compared& d, const bounds& b) {
  std::printf("%-44s n %2d  mean %+6.2f dB  sd %5.2f dB  largest |d| %5.2f dB\n", what, d.count, d.mean(), d.sd(),
              d.worst);
  EXPECT_GT(d.mean(), b.mean_lo) << what;
  EXPECT_LT(d.mean(), b.mean_hi) << what;
  EXPECT_LT(d.sd(), b.sd_max) << what;
}

TEST(CasesWithRays, FieldStrengthAgainstTheReference) {
  using env = hf::man_made_environment;
  const rays_case cases[] = {
      // Method: only the maps differ from the reference (measured -0.02 dB).
      // Rays: the model's E layer (foE near 3 MHz at 9 LT) reflects 6.2 MHz
      // at the low elevations of a 2F mode; beyond 4000 km the method does
      // not screen, and the screened F modes keep its geometry (measured
      // +0.05 dB; -17.8 dB when they were dropped).
      {"TC1 Kranji-Beijing", {1.42, 103.73}, {40.0, 116.4}, 1, 140.0, 6.2, 0.0, 1000.0, env::rural,
       {{1.0, -9.122, 0.0}}, false, {-0.05, 0.05, 0.01}, {-1.0, 1.0, 0.01}},
      // Near the MUF a few per cent of foF2 from other maps move the
      // above-MUF loss by 10 to 20 dB (label 22); at noon the E layer
      // screens the 1F rays. Measured: method +2.0 (sd 10.0), rays -3.0
      // (sd 10.6) over five hours, whose means scatter by 4.5 dB; with the
      // extraordinary wave's term in the rays' MUF -2.3 (sd 10.6).
      {"TC2 Moscow-Birmingham", {55.75, 37.58}, {52.4862, -1.8904}, 5, 10.0, 14.0, -10.0, 1.0, env::residential,
       report_hours("moscow_201805_10_31_B4.out", {2, 8, 12, 18, 22}, 18, 15), true, {-5.0, 5.0, 11.0},
       {-6.0, 6.0, 12.0}},
      // The rays are ordinary waves without a magnetic field: their MUF
      // takes the method's fH / 2 term for the extraordinary wave, without
      // which more hours fell above it, with above-MUF losses. Measured over
      // 24 hours: method +2.3 (sd 6.2), rays +1.8 (sd 6.4; -6.7 without the
      // term); each mean scatters by 1.25 dB, the windows are two of that
      // about it.
      {"TC4 Luxembourg-Bockhacken", {49.6666666667, 6.31666666667}, {51.1166666667, 7.26666666667}, 8, 37.0, 6.1,
       0.0, 1000.0, env::rural, report_hours("1-8-84.out", {}, 6, -1), false, {-0.2, 4.8, 7.0},
       {-0.7, 4.3, 7.0}},
  };
  for (const rays_case& c : cases) {
    ASSERT_FALSE(c.hours.empty()) << c.name;
    compared method, rays;
    for (const hour& h : c.hours) {
      method.add(run(c, h, geometry_source::method).frequencies[0].field - h.es);
      rays.add(run(c, h, geometry_source::rays).frequencies[0].field - h.es);
    }
    check((std::string(c.name) + " Es, method geometry").c_str(), method, c.method);
    check((std::string(c.name) + " Es, rays").c_str(), rays, c.rays);
  }
}

// The method's geometry from the maps, end to end, against every mode of the
// published dumps. Their printed control-point foF2 is that of the maps one
// hour after the Sun's UT, and only with that hour do the modes agree:
// Kranji-Beijing (4477 km) to 0.002 MHz and 0.01 dB in every mode; Caracas-
// Birmingham (7405 km, twelve hours, 48 modes) to 0.31 MHz (our maps' fM
// there differs by up to 0.41 MHz), mean 0.13 dB, sd 0.67 dB (largest 2.2 dB,
// where the above-MUF loss is steep), each mode's probability of support to
// 0.07 and the path's basic MUF as its modes'. With the maps at the Sun's UT
// the basic MUFs were up to 3.4 MHz off and the losses scattered by 10 dB.
TEST(CasesWithRays, MethodGeometryMatchesTheDumpsAtTheirMapHour) {
  struct dump_case {
    const char* file;
    geo_point tx, rx;
    int month;
    double r12, f;
    double muf_tol, mean_tol, sd_max;  // MHz, dB, dB
    double probability_tol;            // per-mode probability of support
  };
  const dump_case cases[] = {
      {"itu_old.out", {1.42, 103.73}, {40.0, 116.4}, 1, 140.0, 6.2, 0.01, 0.01, 0.01, 0.002},
      {"caracas_201805_10_31_B4.out", {10.48, -66.9}, {52.4862, -1.8904}, 5, 10.0, 14.0, 0.45, 0.4, 1.3, 0.15},
  };
  hf::predict_options o;
  o.geometry = geometry_source::method;
  o.c = hf::conventions::reference;
  o.model.foF2_maps = plasma::foF2_map_set::ccir;
  for (const dump_case& c : cases) {
    compared loss;
    double worst_muf = 0.0, worst_probability = 0.0, worst_path_muf = 0.0;
    for (const auto& h : hf_test::read_dump(c.file)) {
      const hf::prediction p = hf::hf_predict(c.tx, c.rx, c.month, h.label - 1.0, c.r12, {c.f}, o);
      // The path's basic MUF (7000-9000 km: the control points' own).
      EXPECT_NEAR(p.basic_muf, h.printed.at("basic MUF"), c.muf_tol) << c.file << " label " << h.label;
      worst_path_muf = std::max(worst_path_muf, std::fabs(p.basic_muf - h.printed.at("basic MUF")));
      for (const auto& m : h.modes) {
        if (m.e || m.bmuf <= 0.0) continue;
        const std::string at = std::string(c.file) + " label " + std::to_string(h.label) + " " +
                               std::to_string(m.hops) + "F2";
        const hf::predicted_mode* ours = nullptr;
        for (const hf::predicted_mode& q : p.modes)
          if (q.hops == m.hops && q.layer == hf::layer_class::f) ours = &q;
        ASSERT_NE(ours, nullptr) << at;
        EXPECT_NEAR(ours->muf, m.bmuf, c.muf_tol) << at;
        worst_muf = std::max(worst_muf, std::fabs(ours->muf - m.bmuf));
        EXPECT_NEAR(ours->probability, m.printed.at("Fprob"), c.probability_tol) << at;
        worst_probability = std::max(worst_probability, std::fabs(ours->probability - m.printed.at("Fprob")));
        loss.add(ours->losses.basic - m.basic_loss);
      }
    }
    ASSERT_GT(loss.count, 0) << c.file;
    std::printf("%s, maps one hour after the Sun: basic MUF within %.3f MHz (the path's %.3f); basic loss mean "
                "%+.3f sd %.3f largest %.2f dB; probability of support within %.3f (%d modes)\n",
                c.file, worst_muf, worst_path_muf, loss.mean(), loss.sd(), loss.worst, worst_probability, loss.count);
    EXPECT_LT(std::fabs(loss.mean()), c.mean_tol) << c.file;
    EXPECT_LT(loss.sd(), c.sd_max) << c.file;
  }
}

TEST(CasesWithRays, MufsOfTheRays) {
  hf::predict_options o;
  o.bandwidth = 1000.0;
  o.environment = hf::man_made_environment::rural;
  o.geometry = geometry_source::rays;
  // Kranji-Beijing: the 2F MUF of the rays lies below the reference's 27.77
  // MHz, by 1.43 MHz when measured (no fH / 2): half to twice that.
  const hf::prediction kb = hf::hf_predict({1.42, 103.73}, {40.0, 116.4}, 1, 1.0, 140.0, {6.2}, o);
  std::printf("TC1 rays: MUF 2F %.2f MHz (reference 27.77)\n", kb.muf_f[1]);
  EXPECT_GT(27.77 - kb.muf_f[1], 0.7);
  EXPECT_LT(27.77 - kb.muf_f[1], 2.9);
  // Moscow-Birmingham at noon (label 12): the E layer screens the 1F rays
  // but those just above its penetration (7.72 degrees at 14 MHz), which
  // turn under the F1 ledge near 151 km and land at the receiver: the 1F
  // mode and its MUF come from that cusp alone.
  o.power = -10.0;
  o.bandwidth = 1.0;
  o.environment = hf::man_made_environment::residential;
  const hf::prediction noon = hf::hf_predict({55.75, 37.58}, {52.4862, -1.8904}, 5, 11.0, 10.0, {14.0}, o);
  const hf::predicted_mode* one_f = nullptr;
  for (const hf::predicted_mode& m : noon.modes)
    if (m.hops == 1 && m.layer == hf::layer_class::f && !std::isnan(m.apex)) one_f = &m;
  ASSERT_NE(one_f, nullptr) << "the 1F ray through the cusp";
  EXPECT_NEAR(one_f->launch_elevation, 7.73, 0.05);
  EXPECT_GT(one_f->apex, 140.0);
  EXPECT_LT(one_f->apex, 160.0);
  EXPECT_GT(noon.muf_f[0], 14.0);
}

}  // namespace
