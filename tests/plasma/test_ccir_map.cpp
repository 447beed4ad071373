// Map tables against the published coefficient rows, and the map evaluation
// against an independent double-precision sum of its basis functions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ccir_map.h"

namespace {

using plasma::fof2_coefficient;
using plasma::m3000_coefficient;

// Published values carry 7 significant digits.
void expect_published(float got, double want) {
  // Rounding to 7 digits can shift a value by 5e-7 of itself (1.000000 stands for anything within
  // 0.0000005), and storing it as float adds up to 6e-8. The absolute term keeps the tolerance
  // above zero for a zero coefficient.
  EXPECT_NEAR(got, want, 6e-7 * std::fabs(want) + 1e-12) << "published " << want;
}

TEST(MapTables, ConstantTermOfEveryMonth) {
  const double fof2_1[12] = {5.419004, 5.969841, 6.496453, 6.489999, 6.146997, 5.174361,
                             5.069388, 5.360738, 6.314074, 7.142675, 6.909119, 6.209839};
  const double fof2_2[12] = {8.510998, 9.04226,  9.354771, 9.659752, 9.268467, 8.101876,
                             7.817749, 8.256645, 9.148194, 9.79423,  9.628489, 9.043032};
  const double m_1[12] = {3.083159, 3.072474, 2.99774,  3.05869,  3.082944, 3.063205,
                          3.080285, 3.076691, 3.040105, 3.04958,  3.051599, 3.066001};
  const double m_2[12] = {2.666137, 2.731208, 2.68917,  2.677281, 2.721446, 2.728064,
                          2.749672, 2.732744, 2.704525, 2.696627, 2.692049, 2.696976};
  // Months and levels count from 1, while the time index j and the basis index k count from 0.
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    expect_published(fof2_coefficient(month, 0, 0, 1), fof2_1[month - 1]);
    expect_published(fof2_coefficient(month, 0, 0, 2), fof2_2[month - 1]);
    expect_published(m3000_coefficient(month, 0, 0, 1), m_1[month - 1]);
    expect_published(m3000_coefficient(month, 0, 0, 2), m_2[month - 1]);
  }
}

// Walks the time index and the main latitude index separately from the shared constant term, so
// swapped or shifted indices show up as wrong values.
TEST(MapTables, FurtherRowsAndLastEntries) {
  const double fof2_time[13] = {5.419004,     0.4015593,    -0.2960353,  0.1321627, 0.0198571,
                                0.002450487,  0.003922615,  0.005722035, 0.00110578, 0.0003877542,
                                -0.000150724, 0.001561351,  0.000768698};
  for (int j = 0; j < 13; ++j) expect_published(fof2_coefficient(1, j, 0, 1), fof2_time[j]);
  const double fof2_main[12] = {5.419004, 0.4571086, 2.490946, -9.257336, -4.92932,  -20.46488,
                                -14.63527, 146.5287, 22.45115, -215.0732, -7.337036, 97.02693};
  for (int k = 0; k < 12; ++k) expect_published(fof2_coefficient(1, 0, k, 1), fof2_main[k]);
  const double m_time[9] = {3.083159,     0.003642347,  0.009537427,  -0.004379765, -0.001852637,
                            0.001252945,  -0.002198386, 0.0002956816, 0.001459813};
  for (int j = 0; j < 9; ++j) expect_published(m3000_coefficient(1, j, 0, 1), m_time[j]);
  // The last entries fix the table sizes: 13 time terms by 76 basis functions for foF2 and 9 by 49
  // for M3000. A wrong stride would miss them even if the first rows were right.
  expect_published(fof2_coefficient(12, 12, 75, 2), -0.0003374079);
  expect_published(m3000_coefficient(12, 8, 48, 2), -0.004577328);
}

TEST(MapTables, MonthOrLevelOutsideTheTablesIsRejected) {
  EXPECT_THROW(fof2_coefficient(0, 0, 0, 1), std::out_of_range);
  EXPECT_THROW(m3000_coefficient(13, 0, 0, 1), std::out_of_range);
  plasma::map_scratch s;
  // The evaluation has to reject bad arguments as the accessors do. Here the fourth argument, the
  // month, is 13; in the next call the level is 3.
  EXPECT_THROW(plasma::ccir_map(0, 0, 12, 13, 0, 1, s), std::out_of_range);
  EXPECT_THROW(plasma::ccir_map(0, 0, 12, 1, 0, 3, s), std::out_of_range);
}

// Basis functions in table order, built from the (m, q) layout, in double.
double independent_map(bool fof2, int month, int level, double ut, double lam_deg, double phi_deg,
                       double mu_deg) {
  const double pi = 3.14159265358979323846;
  const int jn = fof2 ? 13 : 9;
  const int main_terms = fof2 ? 12 : 7;
  const std::vector<int> pairs = fof2 ? std::vector<int>{12, 9, 5, 2, 1, 1, 1, 1}
                                      : std::vector<int>{8, 6, 3, 2, 1, 1};
  // Hour angle, 15 degrees per hour from noon: 12 UT gives 0, where all sine terms vanish, and 7.5
  // UT gives -67.5 degrees.
  const double t = (ut - 12.0) * 15.0 * pi / 180.0;
  const double s = std::sin(mu_deg * pi / 180), c = std::cos(phi_deg * pi / 180);
  const double lam = lam_deg * pi / 180;
  std::vector<double> basis;
  for (int q = 0; q < main_terms; ++q) basis.push_back(std::pow(s, q));
  // The order of the pushes must be that of the table's k index: for each m, rising powers of s,
  // cosine before sine. The pairs add up to 32 for foF2, so 12 + 2 * 32 = 76 functions, and to 21
  // for M3000, so 7 + 2 * 21 = 49.
  for (int m = 1; m <= static_cast<int>(pairs.size()); ++m)
    for (int q = 0; q < pairs[m - 1]; ++q) {
      basis.push_back(std::pow(s, q) * std::pow(c, m) * std::cos(m * lam));
      basis.push_back(std::pow(s, q) * std::pow(c, m) * std::sin(m * lam));
    }
  double sum = 0;
  for (int k = 0; k < static_cast<int>(basis.size()); ++k) {
    auto coef = [&](int j) {
      return fof2 ? fof2_coefficient(month, j, k, level) : m3000_coefficient(month, j, k, level);
    };
    double u = coef(0);
    // Index 0 is the daily mean; after it, odd indices belong to sines and even ones to cosines.
    // With 13 terms n runs to 6, with 9 to 4.
    for (int n = 1; 2 * n < jn; ++n) u += coef(2 * n - 1) * std::sin(n * t) + coef(2 * n) * std::cos(n * t);
    sum += u * basis[k];
  }
  return sum;
}

TEST(CcirMap, AgreesWithAnIndependentSumOfTheBasis) {
  struct point {
    int month, level;
    float ut, lam, phi, mu;
  };
  const point points[] = {
      {1, 1, 0.0f, 10.0f, 45.0f, 40.0f},   {6, 2, 12.0f, 200.0f, -30.0f, -25.0f},
      {3, 1, 7.5f, 359.0f, 5.0f, 12.0f},   {10, 2, 20.25f, 95.0f, 70.0f, 60.0f},
      {12, 1, 23.9f, 300.0f, -60.0f, -55.0f},
  };
  plasma::map_scratch scratch;
  for (const point& p : points) {
    SCOPED_TRACE(p.month);
    const plasma::map_values v = plasma::ccir_map(p.lam, p.phi, p.ut, p.month, p.mu, p.level, scratch);
    const double f = independent_map(true, p.month, p.level, p.ut, p.lam, p.phi, p.mu);
    const double m = independent_map(false, p.month, p.level, p.ut, p.lam, p.phi, p.mu);
    // The map returns floats, and coefficients as large as 215 cancel down to a few MHz, so
    // rounding costs digits that the double sum keeps. Both sums read the same coefficients: this
    // checks the evaluation, while the MapTables tests check the values.
    EXPECT_NEAR(v.fof2, f, 2e-4 * std::fabs(f) + 1e-4);
    EXPECT_NEAR(v.m3000, m, 2e-4 * std::fabs(m));
    EXPECT_GT(v.fof2, 0.5f);
  }
}

TEST(CcirMap, PeriodicInTimeAndLongitude) {
  // Two scratch objects, so the second value of a pair cannot simply be the first one remembered.
  plasma::map_scratch a, b;
  for (int month : {2, 9}) {
    const plasma::map_values ut0 = plasma::ccir_map(40, 30, 0.0f, month, 35, 1, a);
    const plasma::map_values ut24 = plasma::ccir_map(40, 30, 24.0f, month, 35, 1, b);
    // Not exact: the angles are -180 and +180 degrees, whose sines and cosines differ by rounding.
    EXPECT_NEAR(ut0.fof2, ut24.fof2, 1e-5f * ut0.fof2);
    EXPECT_NEAR(ut0.m3000, ut24.m3000, 1e-5f * ut0.m3000);
    const plasma::map_values l0 = plasma::ccir_map(0.0f, -20, 5.0f, month, -15, 2, a);
    const plasma::map_values l360 = plasma::ccir_map(360.0f, -20, 5.0f, month, -15, 2, b);
    EXPECT_NEAR(l0.fof2, l360.fof2, 1e-5f * l0.fof2);
    EXPECT_NEAR(l0.m3000, l360.m3000, 1e-5f * l0.m3000);
  }
}

// A scratch carried from call to call must not leave results of earlier arguments behind. The two
// calls before the loop fill it for 3 UT, month 4, ending on level 2. The loop then starts with
// the same time and month but another place and level, and goes on to change month and time, so
// each kind of change meets a used scratch. Equality is exact because reuse may save work but not
// alter a bit.
TEST(CcirMap, ReusedScratchGivesTheValuesOfAFreshOne) {
  plasma::map_scratch reused;
  plasma::ccir_map(100, 10, 3.0f, 4, 10, 1, reused);
  plasma::ccir_map(100, 10, 3.0f, 4, 10, 2, reused);
  for (float ut : {3.0f, 9.0f}) {
    for (int month : {4, 5}) {
      plasma::map_scratch fresh;
      const plasma::map_values x = plasma::ccir_map(250, -5, ut, month, -8, 1, reused);
      const plasma::map_values y = plasma::ccir_map(250, -5, ut, month, -8, 1, fresh);
      EXPECT_EQ(x.fof2, y.fof2);
      EXPECT_EQ(x.m3000, y.m3000);
    }
  }
}

}  // namespace
