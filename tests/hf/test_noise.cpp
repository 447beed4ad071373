// Radio noise against the reference outputs: the atmospheric maps with their
// hour blocks and deciles, man-made and galactic noise and the combined
// distribution, over five test cases (reference hour label h is UT h - 1).
#include <gtest/gtest.h>

#include <cmath>

#include "noise.h"
#include "reference_cases.h"

namespace {

using hf::geo_point;
using hf::man_made_environment;

// Printed to 2 decimals in the CSV reports, 3 in the dumps: 0.01 dB covers
// the rounding and what remains of the arithmetic.
constexpr double NOISE_TOL = 0.01;

void expect_budget(const hf::noise_budget& n, const std::vector<double>& printed, std::size_t first,
                   const std::string& where) {
  // printed: FaA, FaM, FaG, DuA, DlA, DuM, DlM, DuG, DlG, DuT, DlT, FamT from column `first`
  EXPECT_NEAR(n.atmospheric.fa, printed[first + 0], NOISE_TOL) << where;
  EXPECT_NEAR(n.man_made.fa, printed[first + 1], NOISE_TOL) << where;
  EXPECT_NEAR(n.galactic.fa, printed[first + 2], NOISE_TOL) << where;
  EXPECT_NEAR(n.atmospheric.upper, printed[first + 3], NOISE_TOL) << where;
  EXPECT_NEAR(n.atmospheric.lower, printed[first + 4], NOISE_TOL) << where;
  EXPECT_NEAR(n.man_made.upper, printed[first + 5], NOISE_TOL) << where;
  EXPECT_NEAR(n.man_made.lower, printed[first + 6], NOISE_TOL) << where;
  EXPECT_NEAR(n.total.upper, printed[first + 9], NOISE_TOL) << where;
  EXPECT_NEAR(n.total.lower, printed[first + 10], NOISE_TOL) << where;
  EXPECT_NEAR(n.total.fa, printed[first + 11], NOISE_TOL) << where;
}

TEST(Noise, LuxembourgBockhackenEveryHourOfAugust) {
  const auto rows = hf_test::read_report("1-8-84.out");
  ASSERT_EQ(rows.size(), 24u);
  const geo_point rx{51.1166666667, 7.26666666667};
  for (const auto& r : rows) {
    const int label = static_cast<int>(r[1]);
    const hf::noise_budget n = hf::noise_at(rx, 8, label - 1.0, 6.1, man_made_environment::rural);
    expect_budget(n, r, 8, "label " + std::to_string(label));
  }
}

TEST(Noise, SinglePointCases) {
  struct point_case {
    const char* file;
    geo_point rx;
    man_made_environment env;
  };
  const point_case cases[] = {
      {"1-5-85.out", {51.1166666667, 7.26666666667}, man_made_environment::rural},
      {"164-1-78.out", {40.0, 10.0}, man_made_environment::residential},
  };
  for (const point_case& c : cases) {
    const auto rows = hf_test::read_report(c.file);
    ASSERT_EQ(rows.size(), 1u) << c.file;
    const auto& r = rows[0];
    const hf::noise_budget n = hf::noise_at(c.rx, static_cast<int>(r[0]), r[1] - 1.0, r[2], c.env);
    expect_budget(n, r, 3, c.file);
  }
}

TEST(Noise, PathDumps) {
  struct dump_case {
    const char* file;
    geo_point rx;
    int month;
    double f;
    man_made_environment env;
  };
  const dump_case cases[] = {
      {"itu_old.out", {40.0, 116.4}, 1, 6.2, man_made_environment::rural},
      {"caracas_201805_10_31_B4.out", {52.4862, -1.8904}, 5, 14.0, man_made_environment::residential},
  };
  for (const dump_case& c : cases) {
    const auto hours = hf_test::read_dump(c.file);
    ASSERT_FALSE(hours.empty());
    for (const auto& h : hours) {
      const std::string where = std::string(c.file) + " label " + std::to_string(h.label);
      const hf::noise_budget n = hf::noise_at(c.rx, c.month, h.label - 1.0, c.f, c.env);
      EXPECT_NEAR(n.atmospheric.fa, h.fa_a, NOISE_TOL) << where;
      EXPECT_NEAR(n.atmospheric.upper, h.du_a, NOISE_TOL) << where;
      EXPECT_NEAR(n.atmospheric.lower, h.dl_a, NOISE_TOL) << where;
      EXPECT_NEAR(n.man_made.fa, h.fa_m, NOISE_TOL) << where;
      EXPECT_NEAR(n.galactic.fa, h.fa_g, NOISE_TOL) << where;
      EXPECT_NEAR(n.total.fa, h.fa_t, NOISE_TOL) << where;
      EXPECT_NEAR(n.total.upper, h.du_t, NOISE_TOL) << where;
      EXPECT_NEAR(n.total.lower, h.dl_t, NOISE_TOL) << where;
    }
  }
}

TEST(Noise, ManMadeAndGalacticLines) {
  // FaM = c - d log f: at 1 MHz the intercept, at 10 MHz c - d.
  EXPECT_DOUBLE_EQ(hf::man_made_noise(man_made_environment::city, 1.0).fa, 76.8);
  EXPECT_NEAR(hf::man_made_noise(man_made_environment::quiet_rural, 10.0).fa, 53.6 - 28.6, 1e-12);
  EXPECT_NEAR(hf::galactic_noise(10.0).fa, 29.0, 1e-12);
  // kT0 at 290 K is -204 dBW/Hz: Fa = 0 in 1 Hz is -204 dBW.
  EXPECT_DOUBLE_EQ(hf::noise_power(0.0, 1.0), -204.0);
}

}  // namespace
