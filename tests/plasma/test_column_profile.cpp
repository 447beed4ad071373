// Profile synthesis: the four-layer sum through the three peak values, the
// F1 fallback, the layer shape, and the eight-height kernel against the
// straight formula over whole columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "column_profile.h"
#include "plasma_grid.h"
#include "simd_exp.h"

namespace {

using plasma::layer_set;

struct column {
  float phi, lambda;
  plasma::date d;
  float r;
};

const column DAY = {45.0f, 30.0f, {6, 15, 10, 0}, 100.0f};
const column NIGHT = {-10.0f, 200.0f, {1, 15, 12, 0}, 20.0f};

float profile_at(const column& c, float h, plasma::profile_workspace& ws) {
  float v = 0;
  plasma::column_profile(c.phi, c.lambda, c.d, {c.r, 3.0f}, h, 1.0f, 1, &v, ws);
  return v;
}

// At the peak of layer i the squared profile is fo_i^2 plus the D layer's share.
void expect_peak_value(const column& c, const layer_set& l, const plasma::layer_amplitudes& a, int i) {
  plasma::profile_workspace ws;
  const float p = profile_at(c, l.hm[i], ws);
  const float want = l.fo[i] * l.fo[i] + a.d * plasma::chapman_shape(0.5f, 2 * (l.hm[i] - 70) / 5.0f);
  EXPECT_NEAR(p * p, want, 2e-5f * want) << "layer " << i;
}

TEST(ChapmanShape, PeakAndClampedTails) {
  struct row {
    float s, z, want, tol;
  };
  const row rows[] = {
      {0.5f, 0.0f, 1.0f, 0.0f},
      {1.0f, 0.0f, 1.0f, 0.0f},
      {0.5f, 31.0f, std::exp(-14.5f), 1e-12f},   // floor above the layer
      {1.0f, 1000.0f, std::exp(-29.0f), 1e-19f},
      {0.5f, -30.5f, 0.0f, 0.0f},                // nothing far below
      {1.0f, 2.0f, std::exp(-1.0f - std::exp(-2.0f)), 1e-7f},
  };
  for (const row& r : rows) EXPECT_NEAR(plasma::chapman_shape(r.s, r.z), r.want, r.tol) << r.s << " " << r.z;
}

TEST(Det3, ColumnsOfAKnownMatrix) {
  EXPECT_EQ(plasma::det3({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1.0f);
  EXPECT_EQ(plasma::det3({2, 0, 1}, {1, 3, 0}, {0, 1, 4}), 25.0f);
  EXPECT_EQ(plasma::det3({1, 2, 3}, {2, 4, 6}, {0, 1, 4}), 0.0f);
}

TEST(ColumnProfile, PassesThroughThePeakValues) {
  plasma::profile_workspace ws;
  plasma::map_scratch maps;
  const column& c = DAY;
  const layer_set l = plasma::layer_parameters(c.phi, c.lambda, c.d, {c.r, 3.0f}, maps);
  const plasma::layer_amplitudes a = plasma::solve_amplitudes(l);
  ASSERT_GT(a.f1, 0.0f);
  for (int i = 0; i < 3; ++i) expect_peak_value(c, l, a, i);
  // Row 12 of a 10 km grid from the ground is the E peak.
  float rows[12];
  plasma::column_profile(c.phi, c.lambda, c.d, {c.r, 3.0f}, 0.0f, 10.0f, 12, rows, ws);
  EXPECT_EQ(rows[11], profile_at(c, 110.0f, ws));
}

TEST(ColumnProfile, NightColumnDropsF1AndFitsEAndF2) {
  plasma::map_scratch maps;
  const column& c = NIGHT;
  const layer_set l = plasma::layer_parameters(c.phi, c.lambda, c.d, {c.r, 3.0f}, maps);
  const plasma::layer_amplitudes a = plasma::solve_amplitudes(l);
  EXPECT_EQ(a.f1, 0.0f);
  EXPECT_FALSE(std::signbit(a.f1));
  for (int i : {0, 2}) expect_peak_value(c, l, a, i);
}

// Where the F1 and F2 peaks nearly coincide the three-peak system is close
// to singular: this column (45 N, 0 E eastward, November 09 UT, R 10, column
// 82 of a 10 km path) once gave F1 and F2 amplitudes of +-5.5e12 MHz^2 and
// 713246 MHz. It must fit E and F2 alone, as its neighbours do.
TEST(ColumnProfile, NearlyCoincidentF1AndF2PeaksFitEAndF2) {
  plasma::path_walker path(0.0, 45.0, 90.0);
  plasma::path_point p{};
  for (int j = 1; j <= 82; ++j) p = path.column(j, 10.0);
  plasma::map_scratch maps;
  const plasma::date d = {11, 15, 9, 0};
  const layer_set l = plasma::layer_parameters(p.phi, p.lambda, d, {10.0f, 3.0f}, maps);
  ASSERT_NEAR(l.hm[1], l.hm[2], 0.05f);  // the peaks within 50 m
  const plasma::layer_amplitudes a = plasma::solve_amplitudes(l);
  EXPECT_EQ(a.f1, 0.0f);
  for (int i : {0, 2}) expect_peak_value({p.phi, p.lambda, d, 10.0f}, l, a, i);
}

// A seeded scan of 100000 columns over every month, hour, minute, latitude,
// longitude and sunspot number 0..200, heights 0..1500 km in 10 km steps:
// every value finite, none above 1.06 times the largest critical frequency of
// its column. Overlapping F1 and F2 layers that the system determines well
// reach 1.056 here (1.057 over a million columns at 1 km); uncaught
// near-singular systems gave 5 columns above the bound in this table (1.06 to
// 3.8 times), 2 to 60 times elsewhere.
TEST(ColumnProfile, SeededScanStaysBelowTheLargestCriticalFrequency) {
  std::mt19937 gen(20240616);  // raw 32-bit draws: the same table on every platform
  const auto uniform = [&gen](double lo, double hi) { return lo + (hi - lo) * (gen() / 4294967296.0); };
  plasma::profile_workspace ws;
  plasma::map_scratch maps;
  const int n = 151;
  std::vector<float> profile(n);
  float worst = 0.0f;
  int failures = 0;
  for (int c = 0; c < 100000; ++c) {
    const plasma::date d = {1 + static_cast<int>(gen() % 12), 15, static_cast<int>(gen() % 24),
                            static_cast<int>(gen() % 60)};
    const float phi = static_cast<float>(uniform(-89.9, 89.9));
    const float lambda = static_cast<float>(uniform(0.0, 360.0));
    const plasma::activity act = {static_cast<float>(uniform(0.0, 200.0)), 3.0f};
    const layer_set l = plasma::layer_parameters(phi, lambda, d, act, maps);
    plasma::column_profile(phi, lambda, d, act, 0.0f, 10.0f, n, profile.data(), ws);
    const float fo_max = std::max({l.fo[0], l.fo[1], l.fo[2]});
    for (int k = 0; k < n; ++k) {
      const float ratio = profile[k] / fo_max;
      if (!(std::isfinite(profile[k]) && ratio <= 1.06f) && ++failures <= 5)
        ADD_FAILURE() << "month " << d.month << " " << d.hour << ":" << d.minute << " at " << phi << " N "
                      << lambda << " E, R " << act.r << ": " << profile[k] << " MHz at " << 10 * k
                      << " km, largest critical frequency " << fo_max << " MHz";
      if (std::isfinite(ratio)) worst = std::max(worst, ratio);
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(worst, 1.0f);  // the overlap of F1 and F2 does lift the sum above foF2
}

TEST(ColumnProfile, MoreThanTheProfileBufferIsRejected) {
  plasma::profile_workspace ws;
  std::vector<float> out(2002);
  EXPECT_THROW(plasma::column_profile(0, 0, {1, 15, 0, 0}, {0, 3}, 0, 1, 2002, out.data(), ws),
               std::out_of_range);
}

// Bitwise on glibc, whose expf the kernel's exp reproduces; within a float
// rounding (1 ulp) with any other library.
void expect_same_value(float fast, float ref, int k) {
#ifdef __GLIBC__
  EXPECT_EQ(std::bit_cast<std::uint32_t>(fast), std::bit_cast<std::uint32_t>(ref)) << "height " << k;
#else
  EXPECT_LE(std::fabs(fast - ref), std::fabs(std::nextafter(ref, 2 * ref + 1) - ref)) << "height " << k;
#endif
}

TEST(ColumnProfile, FastPathEqualsTheStraightFormulaOverWholeColumns) {
  const column columns[] = {
      DAY, NIGHT, {46.2f, 178.1f, {5, 15, 20, 30}, 0.0f}, {-70.0f, 310.0f, {9, 15, 3, 45}, 150.0f},
      {89.9f, 0.0f, {12, 15, 23, 59}, 250.0f}, {0.0f, 360.0f, {3, 15, 12, 0}, -50.0f},
  };
  const float grids[][2] = {{0.0f, 0.75f}, {0.0f, 2.0f}, {-50.0f, 3.3f}};  // h0, dh
  const int n = plasma::MAX_PROFILE_POINTS;
  std::vector<float> fast(n), ref(n);
  for (bool vectorised : {true, false}) {
    plasma::profile_workspace ws;  // shared by the grids: its caches must follow h0 and dh
    ws.vectorised = vectorised;
    for (const auto& g : grids) {
      for (const column& c : columns) {
        SCOPED_TRACE(testing::Message() << c.phi << " " << c.lambda << " dh " << g[1]
                                        << (vectorised ? " vectorised" : " scalar"));
        plasma::column_profile(c.phi, c.lambda, c.d, {c.r, 3.0f}, g[0], g[1], n, fast.data(), ws);
        plasma::map_scratch maps;
        plasma::column_profile_reference(c.phi, c.lambda, c.d, {c.r, 3.0f}, g[0], g[1], n, ref.data(), maps);
        for (int k = 0; k < n; ++k) expect_same_value(fast[k], ref[k], k);
      }
    }
  }
}

TEST(VectorExp, AgreesWithTheScalarExpOnADenseSample) {
  // Every 1009th float from -110 to 90, with the special values.
  std::vector<float> x = {-INFINITY, INFINITY, NAN, -0.0f, 0.0f, -103.97f, -103.98f, 88.72f, 88.73f};
  const std::uint32_t stride = 1009;
  for (std::uint32_t b = 0; b < std::bit_cast<std::uint32_t>(90.0f); b += stride) x.push_back(std::bit_cast<float>(b));
  for (std::uint32_t b = 0x80000000u; b < std::bit_cast<std::uint32_t>(-110.0f); b += stride)
    x.push_back(std::bit_cast<float>(b));
  std::vector<float> y(x.size());
  if (!plasma::exp_lanes(x.data(), y.data(), static_cast<long>(x.size())))
    GTEST_SKIP() << "no eight-lane kernel on this processor";
  long mismatches = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float want = std::exp(x[i]);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(y[i]));
    } else if (std::bit_cast<std::uint32_t>(want) != std::bit_cast<std::uint32_t>(y[i])) {
      ++mismatches;
      EXPECT_LE(std::fabs(y[i] - want), std::fabs(std::nextafter(want, INFINITY) - want)) << "exp(" << x[i] << ")";
    }
  }
#ifdef __GLIBC__
  EXPECT_EQ(mismatches, 0);
#endif
}

}  // namespace
