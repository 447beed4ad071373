#include "ground_weights.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "complex_parts.h"
#include "numerics.h"

namespace zorvan {
namespace {

// The image ray of a sample at height h (h2 half a sample higher) over a
// step of length D on a ground of the given slope: the lengths r1, r2 of
// its legs below and above the ground plane, and the sines u1, u2 of their
// angles with it.
struct image_geometry {
  double r1, r2, u1, u2;
};
ZORVAN_INLINE image_geometry image_of(double h, double h2, double D, double slope_sin,
                                      double slope_cos, double slope) {
  const double t = D * h / (h + h2);
  const double below = h - slope * t;
  const double above = h + slope * t;
  const double r1 = std::sqrt(below * below + t * t);
  const double r2 = std::sqrt(above * above + t * t);
  return {r1, r2, (-below * slope_cos - t * slope_sin) / r1, (above * slope_cos - t * slope_sin) / r2};
}

}  // namespace

complex ground_reflection_weight(double h, double h2, double D, double slope_sin,
                                 double slope_cos, double slope, double roughness,
                                 complex impedance, double k) {
  const image_geometry i = image_of(h, h2, D, slope_sin, slope_cos, slope);
  const double r1 = i.r1, r2 = i.r2, u1 = i.u1;
  const complex R = -(u1 + impedance) / (i.u2 + impedance);
  const double g = 2.0 * k * roughness * std::fabs(u1);
  const double x = 0.5 * (g * g);
  const double w = roughness_factor(x);
  const double path = k * (r2 - r1);
  return parts::mul(parts::scale(parts::scale(R, w), r2 / r1), complex(std::cos(path), std::sin(path)));
}

namespace {

constexpr std::size_t BLOCK = 64;  // samples whose parts stay in the first-level cache

// GCC's runtime divides (a + ib) / (c + id) by Smith's rule, rescaling the
// operands first unless the larger of |c|, |d| lies in [epsilon, max / 2)
// and |a|, |b| are at least the least normal number, and ordering the
// operations otherwise when the ratio of the smaller of |c|, |d| to the
// larger is not normal. Where neither happens the vectors use the rule;
// with another compiler's runtime every quotient is the library's.
#if defined(__GNUC__) && !defined(__clang__)
constexpr bool SMITH_IS_THE_LIBRARYS = true;
#else
constexpr bool SMITH_IS_THE_LIBRARYS = false;
#endif
constexpr double SMITH_LEAST = std::numeric_limits<double>::epsilon();
constexpr double SMITH_MOST = std::numeric_limits<double>::max() / 2;
constexpr double NORMAL = std::numeric_limits<double>::min();

// The sample's parts before the library calls: the quotient's parts (with
// lib set where the library must give them), the roughness argument x and
// factor w (the one for x > 3.75), the image path difference and the
// spread r2 / r1.
struct block_parts {
  double u1[BLOCK], u2[BLOCK], R[2 * BLOCK], x[BLOCK], w[BLOCK], path[BLOCK], spread[BLOCK];
  double cs[2 * BLOCK];
  std::uint64_t lib[BLOCK];
};

ZORVAN_INLINE std::uint64_t mask_of(bool b) { return std::uint64_t{0} - static_cast<std::uint64_t>(b); }
ZORVAN_INLINE double pick(std::uint64_t m, double a, double b) {
  return std::bit_cast<double>((m & std::bit_cast<std::uint64_t>(a)) | (~m & std::bit_cast<std::uint64_t>(b)));
}

// Everything of ground_reflection_weight but the library calls, for
// samples j0 + j, j < count (selects on the bits keep it in vectors).
ZORVAN_INLINE void weight_parts_body(const reflecting_ground& g, double dz, double k, double j0,
                                     int count, block_parts& p) {
  const double D = g.D, slope = g.slope, sa = g.slope_sin, ca = g.slope_cos;
  const double qr = g.impedance.real(), qi = g.impedance.imag();
  const double kr = 2.0 * k * g.roughness;
  for (int j = 0; j < count; ++j) {
    const double h = (j0 + static_cast<double>(j) - 0.5) * dz;
    const image_geometry i = image_of(h, h + 0.5 * dz, D, sa, ca, slope);
    const double r1 = i.r1, r2 = i.r2, u1 = i.u1, u2 = i.u2;
    // -(u1 + q) / (u2 + q): Smith's rule, by the larger part of u2 + q.
    const double a = -(qr + u1), b = -qi, c = qr + u2, d = qi;
    const double ac = std::fabs(c), ad = std::fabs(d);
    const std::uint64_t by_d = mask_of(ac < ad);
    const double num = pick(by_d, c, d), den = pick(by_d, d, c);
    const double ratio = num / den;
    const double denom = num * ratio + den;
    const double re = (pick(by_d, a, b) * ratio + pick(by_d, b, a)) / denom;
    const double im = pick(by_d, b * ratio - a, b - a * ratio) / denom;
    const double larger = pick(by_d, ad, ac);
    const std::uint64_t smith = mask_of(SMITH_IS_THE_LIBRARYS) & mask_of(larger >= SMITH_LEAST) &
                                mask_of(larger < SMITH_MOST) & mask_of(std::fabs(a) >= NORMAL) &
                                mask_of(std::fabs(b) >= NORMAL) & mask_of(std::fabs(ratio) > NORMAL) &
                                (mask_of(re == re) | mask_of(im == im));
    p.u1[j] = u1;
    p.u2[j] = u2;
    p.R[2 * j] = re;
    p.R[2 * j + 1] = im;
    p.lib[j] = ~smith;
    const double gr = kr * std::fabs(u1);
    const double x = 0.5 * (gr * gr);
    p.x[j] = x;
    p.w[j] = ROUGH_WEIGHT * scaled_bessel_i0_above(x) + ROUGH_FLOOR;
    p.path[j] = k * (r2 - r1);
    p.spread[j] = r2 / r1;
  }
}
ZORVAN_WIDE_LOOP(void, weight_parts,
                 (const reflecting_ground& g, double dz, double k, double j0, int count, block_parts& p),
                 (g, dz, k, j0, count, p))

// w[j] = ((R w) spread) (cos, sin) as parts::mul(scale(scale(...))); false
// when a product came out NaN in both parts, whose value then is the
// library's.
ZORVAN_INLINE bool weight_products_body(const block_parts& p, int count, double* __restrict w) {
  std::uint64_t bad = 0;
  for (int j = 0; j < count; ++j) {
    const double sr = p.R[2 * j] * p.w[j] * p.spread[j];
    const double si = p.R[2 * j + 1] * p.w[j] * p.spread[j];
    const double c = p.cs[2 * j], s = p.cs[2 * j + 1];
    const double re = sr * c - si * s;
    const double im = sr * s + si * c;
    bad |= static_cast<std::uint64_t>(re != re) & static_cast<std::uint64_t>(im != im);
    w[2 * j] = re;
    w[2 * j + 1] = im;
  }
  return bad == 0;
}
ZORVAN_WIDE_LOOP(bool, weight_products, (const block_parts& p, int count, double* __restrict w),
                 (p, count, w))

}  // namespace

void ground_reflection_weights(const reflecting_ground& g, double dz, double k, std::size_t first,
                               std::size_t count, complex* w) {
  block_parts p;
  for (std::size_t b0 = 0; b0 < count; b0 += BLOCK) {
    const int n = static_cast<int>(std::min(BLOCK, count - b0));
    weight_parts(g, dz, k, static_cast<double>(first + b0), n, p);
    for (int j = 0; j < n; ++j) {
      if (p.lib[j]) {
        const complex R = -(p.u1[j] + g.impedance) / (p.u2[j] + g.impedance);
        p.R[2 * j] = R.real();
        p.R[2 * j + 1] = R.imag();
      }
      if (p.x[j] <= 3.75) p.w[j] = roughness_factor(p.x[j]);
      p.cs[2 * j] = std::cos(p.path[j]);
      p.cs[2 * j + 1] = std::sin(p.path[j]);
    }
    complex* out = w + b0;
    if (weight_products(p, n, reinterpret_cast<double*>(out))) continue;
    for (int j = 0; j < n; ++j) {
      const complex R(p.R[2 * j], p.R[2 * j + 1]);
      out[j] = parts::mul(parts::scale(parts::scale(R, p.w[j]), p.spread[j]),
                          complex(p.cs[2 * j], p.cs[2 * j + 1]));
    }
  }
}

}  // namespace zorvan
