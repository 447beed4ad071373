// Complex products on the real and imaginary parts, for long loops: the
// same bits as std::complex (the compiler's own product is ac - bd, ad + bc,
// with a library call only when both parts come out NaN), without the slow
// code std::complex arithmetic gets in loops.
#pragma once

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

}  // namespace zorvan::parts
