// The unitary FFT against the plain transform, and its plans.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>

#include "kernels/fft.h"

namespace zorvan {
namespace {

// Real and imaginary parts come from one generator seeded by the caller, so the same n and seed
// give the same signal again and a failing case can be repeated.
std::vector<complex> random_signal(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> d;
  std::vector<complex> v(n);
  for (auto& x : v) x = {d(gen), d(gen)};
  return v;
}

TEST(UnitaryFft, AgreesWithThePlainDft) {
  for (int m : {1, 2, 3, 6, 9}) {
    const int n = 1 << m;
    for (int sign : {1, -1}) {
      const std::vector<complex> in = random_signal(n, 11 + m);
      std::vector<complex> out = in;
      // The transform works in place, so it runs on a copy and the untouched input stays available
      // for the plain sum below.
      unitary_fft(out.data(), m, sign);
      // Against the exact transform: the single-precision pi of the twiddles
      // (relative 2.8e-8) leaves errors near 1e-7 per stage.
      const double pi = 3.141592653589793;
      double worst = 0;
      for (int q = 0; q < n; ++q) {
        complex sum = 0;
        for (int j = 0; j < n; ++j) sum += in[j] * std::polar(1.0, sign * 2 * pi * j * q / n);
        // Dividing by sqrt(n) for both signs is what makes the transform unitary.
        worst = std::max(worst, std::abs(sum / std::sqrt(double(n)) - out[q]));
      }
      // The bound grows with the number of stages m: 2e-7 for 2 points, 1.8e-6 for 512.
      EXPECT_LT(worst, 2e-7 * m) << m << " " << sign;
    }
  }
}

TEST(UnitaryFft, ImpulseRoundTripAndTrivialSize) {
  const int m = 10, n = 1 << m;
  std::vector<complex> impulse(n, 0.0);
  impulse[0] = 1;
  unitary_fft(impulse.data(), m, 1);
  for (const complex& v : impulse) {
    // An impulse at index 0 meets only twiddles of 1, so each output is the bare scale factor.
    // With n = 1024 that is 1/32, which a double holds exactly, hence the exact comparison.
    EXPECT_EQ(v.real(), 1 / std::sqrt(double(n)));
    EXPECT_EQ(v.imag(), 0);
  }
  const std::vector<complex> in = random_signal(n, 3);
  std::vector<complex> v = in;
  unitary_fft(v.data(), m, 1);
  // The opposite sign undoes the first pass with no further 1/n, since each pass has already
  // scaled by 1/sqrt(n).
  unitary_fft(v.data(), m, -1);
  for (int i = 0; i < n; ++i) EXPECT_LT(std::abs(v[i] - in[i]), 1e-6) << i;  // pi rounding
  complex one(0.3, -0.7);
  unitary_fft(&one, 0, 1);
  EXPECT_EQ(one, complex(0.3, -0.7));
  // The buffer holds a single value, so a bad exponent has to be refused before any data is
  // touched.
  EXPECT_THROW(unitary_fft(&one, 31, 1), std::invalid_argument);
  EXPECT_THROW(unitary_fft(&one, -1, 1), std::invalid_argument);
}

TEST(FftPlan, SameBitsAsTheDirectTransform) {
  for (int m = 0; m <= 13; ++m) {
    for (int sign : {1, -1}) {
      const fft_plan plan(m, sign);
      std::vector<complex> direct = random_signal(1 << m, 100 + m);
      std::vector<complex> planned = direct;
      unitary_fft(direct.data(), m, sign);
      plan.execute(planned.data());
      plan.execute(planned.data() + 0);  // a plan is reusable
      // Both arrays have now had two passes of the same sign, so one comparison covers both runs
      // of the plan, including anything the first run might have left behind in it.
      unitary_fft(direct.data(), m, sign);
      for (std::size_t i = 0; i < direct.size(); ++i) {
        // Comparing bit patterns also tells -0 from +0, which == would not.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(planned[i].real()),
                  std::bit_cast<std::uint64_t>(direct[i].real())) << m << " " << i;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(planned[i].imag()),
                  std::bit_cast<std::uint64_t>(direct[i].imag())) << m << " " << i;
      }
    }
  }
}

// A power-of-two divisor is applied as the product with its inverse: the
// same bits at every magnitude, subnormal results included; any other
// divisor still divides.
TEST(Divisor, PowerOfTwoProductIsTheQuotient) {
  using lim = std::numeric_limits<double>;
  const double xs[] = {1.0, -0.1, 3e-310, -lim::denorm_min(), lim::min(), lim::max(), -0.0,
                       lim::infinity(), std::nan(""), 123456.789};
  // For 3 and sqrt(2) the inverse is rounded, and the inverse of 1e-310 overflows to infinity, so
  // these must take the division.
  for (const double d : {256.0, 0.5, 32768.0, std::sqrt(2.0), 3.0, 1e-310}) {
    const parts::divisor by(d);
    EXPECT_EQ(by.exact, d == 256.0 || d == 0.5 || d == 32768.0) << d;
    for (const double x : xs) {
      const double q = x / d, p = by.of(x);
      // NaN results are only checked for being NaN, as their bit patterns need not match.
      // Elsewhere the sign of zero counts: -denorm_min / 256 rounds to -0.
      if (std::isnan(q))
        EXPECT_TRUE(std::isnan(p)) << x << " / " << d;
      else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(p), std::bit_cast<std::uint64_t>(q)) << x << " / " << d;
    }
  }
}

}  // namespace
}  // namespace zorvan
