// Bessel function, antenna pattern, reference field, ground loss and the
// Simpson phase integral.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "complex_parts.h"

#include "numerics.h"
#include "units.h"

namespace zorvan {

namespace {

constexpr double SIXTY_PI_SQUARED = 592.1762640653615;
constexpr double LOSS_FLOOR = 4.999999980020986e-13;       // keeps log10 finite, ~246 dB

// Simpson weights 1/3, 4/3, 2/3 in single precision.
constexpr double SIMPSON_END = 0.3333333432674408;
constexpr double SIMPSON_ODD = 1.3333333730697632;
constexpr double SIMPSON_EVEN = 0.6666666865348816;
constexpr double SIMPSON_SPAN = 10;         // height steps per interval pair
constexpr int MAX_SIMPSON_PAIRS = 1 << 28;  // keeps 2K within int

// Composite Simpson sum over k interval pairs, each spanning about ten height steps, with at least
// one pair. A 250 m span with height_step 1 gives k = 25, 50 intervals and h = 5 m. The width h
// comes from the absolute span, so swapping a and e does not flip the sign, and a == e gives zero
// weights.
template <class Index>
double simpson(double a, double e, double height_step, Index index) {
  const double span = std::fabs(e - a);
  const int k = truncate_count(span / (SIMPSON_SPAN * height_step), 1, MAX_SIMPSON_PAIRS);
  const int intervals = 2 * k;
  const double h = span / intervals;
  // Scales m before multiplying by e - a; the simpson_rule constructor repeats this exact
  // expression so that both sample identical abscissas.
  auto at = [&](int m) { return a + (static_cast<double>(m) / intervals) * (e - a); };
  double result = 0;
  for (int i = 1; i <= k; ++i) {
    const int even = 2 * i - 2;
    // Left-to-right evaluation forms weight times h first, then multiplies by the index.
    // simpson_rule stores that same first product, so regrouping here would break the bit-for-bit
    // match.
    result += (even == 0 ? SIMPSON_END : SIMPSON_EVEN) * h * index(at(even));
    result += SIMPSON_ODD * h * index(at(even + 1));
  }
  result += SIMPSON_END * h * index(at(intervals));
  return result;
}

}  // namespace

// The polynomial branch yields I0 itself and needs the explicit exp(-x); the branch above 3.75 has
// the exponential already cancelled. At x = 0 the result is 1, which makes roughness_factor 1 up
// to rounding.
double scaled_bessel_i0(double x) {
  const double t = x / 3.75;
  if (x <= 3.75) {
    const double y = t * t;
    const double y2 = y * y, y3 = y2 * y, y4 = y3 * y, y5 = y4 * y, y6 = y5 * y;
    return std::exp(-x) * (1 + 3.5156229 * y + 3.0899424 * y2 + 1.2067492 * y3 + 0.2659732 * y4 +
                           0.0360768 * y5 + 0.0045813 * y6);
  }
  return scaled_bessel_i0_above(x);
}

double pattern_gain(double angle_deg, const environment& env) {
  const double p = env.constants.pattern_count;
  const std::vector<double>& gains = env.pattern_gains;
  // Entries that exist both in the count and in the table.
  const int count = std::min<long long>(env.constants.pattern_count, static_cast<long long>(gains.size()));
  if (count < 2) return count == 1 ? gains[0] : 1;
  // Angles outside 0 to 180 degrees take the gain of the nearer end.
  double angle = angle_deg;
  if (angle < 0) angle = 0;
  if (angle > 180) angle = 180;
  const double step = 180 / (p - 1);
  // Capping the interval at count - 2 keeps the upper neighbour inside the table. With 181 entries
  // the step is 1 degree: 90.5 averages gains[90] and gains[91], while 180 uses the last interval
  // with f = 1 and returns gains[180].
  const int i = truncate_count(angle / step, 0, count - 2) + 1;
  const double f = (angle - (i - 1) * step) / step;
  return (1 - f) * gains[static_cast<std::size_t>(i - 1)] + f * gains[static_cast<std::size_t>(i)];
}

// The gain is taken at 90 degrees from the zenith, the horizontal direction. The result is purely
// imaginary, and its cosine argument is 0.5 at every frequency, up to rounding.
complex reference_field(double frequency_mhz, const environment& env) {
  const carrier c = carrier_at(frequency_mhz);
  const double lambda = c.lambda;
  const double k = c.k;
  const double d0 = 0.5 / k;
  const double g = pattern_gain(90, env);
  const double a = lambda * std::sqrt(std::fabs(g) / SIXTY_PI_SQUARED);
  return {0, -a * ETA0 * k * std::cos(k * (0.5 / k)) / (FOUR_PI * d0)};
}

ground_loss ground_loss_angle(double frequency_mhz, complex f1, complex f2, double spacing,
                              const environment& env) {
  const double k = carrier_at(frequency_mhz).k;
  const complex fm = (f1 + f2) / 2.0;
  const complex fd = (f2 - f1) / spacing;
  // The imaginary part of the logarithmic height derivative over k is the tangent of the arrival
  // angle; the asin form below is its arctangent. Equal samples give m = 0 and angle 0, and m = 1
  // gives about 0.785 rad.
  const double m = (fd / (k * fm)).imag();
  const complex fn = fm / reference_field(frequency_mhz, env);
  return {std::asin(m / std::sqrt(m * m + 1)), -20 * std::log10(std::abs(fn) + LOSS_FLOOR), fn};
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

namespace zorvan {

// Precomputes weights and range parts, 2k + 1 nodes in summation order. Above 1024 pairs nodes_
// stays empty and phase() integrates directly, which reads env_, so the environment must outlive
// the rule.
simpson_rule::simpson_rule(double a, double e, double height_step, const environment& env)
    : a_(a), e_(e), height_step_(height_step), env_(&env) {
  const double span = std::fabs(e - a);
  const int k = truncate_count(span / (SIMPSON_SPAN * height_step), 1, MAX_SIMPSON_PAIRS);
  constexpr int MAX_HELD_PAIRS = 1024;
  if (k > MAX_HELD_PAIRS) return;
  // The abscissas in the order simpson() sums them, with their weights.
  const int intervals = 2 * k;
  const double step = span / intervals;
  auto at = [&](int m) { return a + (static_cast<double>(m) / intervals) * (e - a); };
  nodes_.reserve(static_cast<std::size_t>(intervals) + 1);
  for (int i = 1; i <= k; ++i) {
    const int even = 2 * i - 2;
    nodes_.push_back({refractivity_at_range(at(even), env), (even == 0 ? SIMPSON_END : SIMPSON_EVEN) * step});
    nodes_.push_back({refractivity_at_range(at(even + 1), env), SIMPSON_ODD * step});
  }
  nodes_.push_back({refractivity_at_range(at(intervals), env), SIMPSON_END * step});
}

double simpson_rule::phase(const height_refractivity& h) const {
  if (nodes_.empty()) return simpson_phase(h, a_, e_, height_step_, *env_);
  double result = 0;
  // Starts from zero and adds in the same order as simpson(); reordering would change the
  // rounding.
  for (const node& q : nodes_) result += q.weight * q.r.index(h);
  return result;
}

// Compares bit patterns, so 0 and -0 count as different. Rules over intervals of different length
// normally fail on the weights, even where the refractivity agrees.
bool simpson_rule::same_phases(const simpson_rule& o, bool equal_profiles) const {
  if (nodes_.empty() || nodes_.size() != o.nodes_.size()) return false;
  const auto same = [](double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  };
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const range_refractivity& x = nodes_[i].r;
    const range_refractivity& y = o.nodes_[i].r;
    if (!same(nodes_[i].weight, o.nodes_[i].weight) || x.duct != y.duct) return false;
    // The scale matters only when the duct flag is set; the line above has already required equal
    // flags.
    if (x.duct && !same(x.duct_scale, y.duct_scale)) return false;
    // Equal profiles: (m2 - m1) t is a zero whose sign is the sign of t.
    const bool t_counts = !equal_profiles || !std::isfinite(x.t) || !std::isfinite(y.t);
    if (t_counts ? !same(x.t, y.t) : std::signbit(x.t) != std::signbit(y.t)) return false;
  }
  return true;
}

}  // namespace zorvan
