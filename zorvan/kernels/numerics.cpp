// Bessel function, antenna pattern, reference field, ground loss, FFT and the
// Simpson phase integral.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "numerics.h"

namespace zorvan {

namespace {

constexpr double ISOTROPIC_LIMIT = 9.999999747378752e-06;  // pattern counts below: isotropic
constexpr double ETA0 = 376.99111843077515;                // ohm, 120 pi
constexpr double FOUR_PI = 12.566370614359172;
constexpr double SIXTY_PI_SQUARED = 592.1762640653615;
constexpr double LOSS_FLOOR = 4.999999980020986e-13;       // keeps log10 finite, ~246 dB
constexpr double PI_SINGLE = 3.1415927410125732;           // pi rounded to single precision
constexpr int MAX_FFT_LOG2 = 30;

// Simpson weights 1/3, 4/3, 2/3 in single precision.
constexpr double SIMPSON_END = 0.3333333432674408;
constexpr double SIMPSON_ODD = 1.3333333730697632;
constexpr double SIMPSON_EVEN = 0.6666666865348816;
constexpr double SIMPSON_SPAN = 10;         // height steps per interval pair
constexpr int MAX_SIMPSON_PAIRS = 1 << 28;  // keeps 2K within int

void check_fft_size(int m) {
  if (m < 0 || m > MAX_FFT_LOG2)
    throw std::invalid_argument("unitary_fft: m must lie in 0..30");
}

// In-place bit reversal of a[0 .. n), n a power of two; f(i, r) for each swap.
template <class Swap>
void bit_reversal(int n, Swap f) {
  for (int i = 0, r = 0; i < n; ++i) {
    if (i < r) f(i, r);
    int bit = n >> 1;
    while (bit > 0 && (r & bit)) {
      r ^= bit;
      bit >>= 1;
    }
    r |= bit;
  }
}

// Twiddles w_j, j = 0..half-1, of one stage: w starts at 1 and is turned by
// pi / half (pi in single precision) after each j.
template <class Use>
void for_each_twiddle(int half, int sign, Use use) {
  const double theta = PI_SINGLE / half;
  const complex rotation(std::cos(theta), sign * std::sin(theta));
  complex w(1, 0);
  for (int j = 0; j < half; ++j) {
    use(j, w);
    w = w * rotation;
  }
}

template <class Index>
double simpson(double a, double e, double height_step, Index index) {
  const double span = std::fabs(e - a);
  const int k = truncate_count(span / (SIMPSON_SPAN * height_step), 1, MAX_SIMPSON_PAIRS);
  const int intervals = 2 * k;
  const double h = span / intervals;
  auto at = [&](int m) { return a + (static_cast<double>(m) / intervals) * (e - a); };
  double result = 0;
  for (int i = 1; i <= k; ++i) {
    const int even = 2 * i - 2;
    result += (even == 0 ? SIMPSON_END : SIMPSON_EVEN) * h * index(at(even));
    result += SIMPSON_ODD * h * index(at(even + 1));
  }
  result += SIMPSON_END * h * index(at(intervals));
  return result;
}

}  // namespace

double scaled_bessel_i0(double x) {
  const double t = x / 3.75;
  if (x <= 3.75) {
    const double y = t * t;
    const double y2 = y * y, y3 = y2 * y, y4 = y3 * y, y5 = y4 * y, y6 = y5 * y;
    return std::exp(-x) * (1 + 3.5156229 * y + 3.0899424 * y2 + 1.2067492 * y3 + 0.2659732 * y4 +
                           0.0360768 * y5 + 0.0045813 * y6);
  }
  const double u = 1 / t;
  const double u2 = u * u, u3 = u2 * u, u4 = u3 * u, u5 = u4 * u, u6 = u5 * u, u7 = u6 * u,
               u8 = u7 * u;
  // The u^3 coefficient is 0.00157565 in single precision.
  return (0.39894228 + 0.01328592 * u + 0.00225319 * u2 - 0.0015756499487906694 * u3 +
          0.00916281 * u4 - 0.02057706 * u5 + 0.02635537 * u6 - 0.01647633 * u7 +
          0.00392377 * u8) /
         std::sqrt(x);
}

double pattern_gain(double angle_deg, const environment& env) {
  const double p = env.constants.pattern_count;
  if (p < ISOTROPIC_LIMIT) return 1;
  const std::vector<double>& gains = env.pattern_gains;
  // Entries that exist both in the count and in the table.
  const int count = std::min<long long>(nearest_count(p), static_cast<long long>(gains.size()));
  if (count < 2) return count == 1 ? gains[0] : 1;
  double angle = angle_deg;
  if (angle < 0) angle = 0;
  if (angle > 180) angle = 180;
  const double step = 180 / (p - 1);
  const int i = truncate_count(angle / step, 0, count - 2) + 1;
  const double f = (angle - (i - 1) * step) / step;
  return (1 - f) * gains[static_cast<std::size_t>(i - 1)] + f * gains[static_cast<std::size_t>(i)];
}

complex reference_field(double frequency_mhz, const environment& env) {
  const double lambda = 300 / frequency_mhz;
  const double k = TWO_PI / lambda;
  const double d0 = 0.5 / k;
  const double g = pattern_gain(90, env);
  const double a = lambda * std::sqrt(std::fabs(g) / SIXTY_PI_SQUARED);
  return {0, -a * ETA0 * k * std::cos(k * (0.5 / k)) / (FOUR_PI * d0)};
}

ground_loss ground_loss_angle(double frequency_mhz, complex f1, complex f2, double spacing,
                              const environment& env) {
  const double lambda = 300 / frequency_mhz;
  const double k = TWO_PI / lambda;
  const complex fm = (f1 + f2) / 2.0;
  const complex fd = (f2 - f1) / spacing;
  const double m = (fd / (k * fm)).imag();
  const complex fn = fm / reference_field(frequency_mhz, env);
  return {std::asin(m / std::sqrt(m * m + 1)), -20 * std::log10(std::abs(fn) + LOSS_FLOOR), fn};
}

void unitary_fft(complex* a, int m, int sign) {
  check_fft_size(m);
  const int n = 1 << m;
  for (int span = n; span >= 2; span /= 2) {
    const int half = span / 2;
    for_each_twiddle(half, sign, [&](int j, complex w) {
      for (int g = j; g < n; g += span) {
        const complex x = a[g];
        const complex y = a[g + half];
        a[g] = x + y;
        a[g + half] = (x - y) * w;
      }
    });
  }
  bit_reversal(n, [a](int i, int r) { std::swap(a[i], a[r]); });
  const double scale = std::sqrt(static_cast<double>(n));
  for (int i = 0; i < n; ++i) a[i] /= scale;
}

fft_plan::fft_plan(int m, int sign) : m_(m), sign_(sign) {
  check_fft_size(m);
  const int n = 1 << m;
  twiddles_.reserve(n > 1 ? static_cast<std::size_t>(n - 1) : 0);
  for (int span = n; span >= 2; span /= 2) {
    for_each_twiddle(span / 2, sign, [this](int, complex w) { twiddles_.push_back(w); });
  }
  bit_reversal(n, [this](int i, int r) { swaps_.emplace_back(i, r); });
  scale_ = std::sqrt(static_cast<double>(n));
}

void fft_plan::execute(complex* a) const {
  const int n = 1 << m_;
  const complex* w = twiddles_.data();
  // Each butterfly does the arithmetic of unitary_fft on the same operands;
  // only the loop order differs (groups outside, for locality).
  for (int span = n; span >= 2; span /= 2) {
    const int half = span / 2;
    for (int g0 = 0; g0 < n; g0 += span) {
      complex* lo = a + g0;
      complex* hi = lo + half;
      for (int j = 0; j < half; ++j) {
        const complex x = lo[j];
        const complex y = hi[j];
        lo[j] = x + y;
        hi[j] = (x - y) * w[j];
      }
    }
    w += half;
  }
  for (const auto& [i, r] : swaps_) std::swap(a[i], a[r]);
  for (int i = 0; i < n; ++i) a[i] /= scale_;
}

double simpson_phase(double z, double a, double e, double height_step, const environment& env) {
  return simpson(a, e, height_step, [&](double x) { return refractive_index_at(z, x, env); });
}

double simpson_phase(const height_refractivity& at_height, double a, double e,
                     double height_step, const environment& env) {
  return simpson(a, e, height_step,
                 [&](double x) { return refractive_index_from(at_height, x, env); });
}

}  // namespace zorvan
