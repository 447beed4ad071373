// Complex products on the real and imaginary parts, for long loops: the
// same bits as std::complex (the compiler's own product is ac - bd, ad + bc,
// with a library call only when both parts come out NaN), without the slow
// code std::complex arithmetic gets in loops.
#pragma once

#include <cmath>
#include <complex>

namespace zorvan::parts {

inline std::complex<double> mul(std::complex<double> a, std::complex<double> b) {
  const double re = a.real() * b.real() - a.imag() * b.imag();
  const double im = a.real() * b.imag() + a.imag() * b.real();
  if (re != re && im != im) return a * b;
  return {re, im};
}

inline std::complex<double> scale(std::complex<double> a, double s) {
  return {a.real() * s, a.imag() * s};
}

// Division by d. For d a power of two whose inverse is normal, x / d and
// x * (1 / d) round the same quotient, so the product (much the cheaper)
// gives the same bits; otherwise it divides.
struct divisor {
  double d;
  double inverse;
  bool exact;
  explicit divisor(double v) : d(v), inverse(1.0 / v), exact(is_exact(v)) {}
  double of(double x) const { return exact ? x * inverse : x / d; }
  std::complex<double> of(std::complex<double> a) const { return {of(a.real()), of(a.imag())}; }

 private:
  static bool is_exact(double v) {
    int e = 0;
    return std::isnormal(v) && std::frexp(v, &e) == 0.5 && std::isnormal(1.0 / v);
  }
};

}  // namespace zorvan::parts

// Long loops built twice, for the baseline processor and for AVX2, and
// chosen at run time (no load-time resolvers): the same IEEE operations
// lane by lane, contraction being off, so the same bits; only the vector
// width differs. ZORVAN_WIDE_LOOP(ret, name, (params), (args)) defines
// name from an always-inlined name##_body.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define ZORVAN_INLINE [[gnu::always_inline]] inline
namespace zorvan::parts {
inline bool wide_vectors() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}
}  // namespace zorvan::parts
#define ZORVAN_WIDE_LOOP(ret, name, params, args)                              \
  [[gnu::target("avx2")]] ret name##_wide params { return name##_body args; } \
  ret name##_base params { return name##_body args; }                         \
  ret name params { return ::zorvan::parts::wide_vectors() ? name##_wide args : name##_base args; }
#else
#define ZORVAN_INLINE inline
#define ZORVAN_WIDE_LOOP(ret, name, params, args) \
  ret name params { return name##_body args; }
#endif
