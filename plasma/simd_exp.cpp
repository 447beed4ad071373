/*
 * Applies the eight-lane exp to arrays of any length, asking the processor at run time because a
 * build with the kernel may run where AVX2 or FMA is absent.
 */
#include "simd_exp.h"

#include <cmath>

namespace plasma {

bool have_vector_kernel() {
#ifdef PLASMA_HAVE_AVX2_KERNEL
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

#ifdef PLASMA_HAVE_AVX2_KERNEL
namespace {
__attribute__((target("avx2,fma"))) void exp_lanes_avx2(const float* x, float* y, long n) {
  long i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(y + i, simd::exp8(_mm256_loadu_ps(x + i)));
  // With n = 11 the last 3 values pass through a zero-padded block, so nothing beyond x[n-1] or
  // y[n-1] is touched.
  if (i < n) {
    float in[8] = {0, 0, 0, 0, 0, 0, 0, 0}, out[8];
    for (long k = i; k < n; ++k) in[k - i] = x[k];
    _mm256_storeu_ps(out, simd::exp8(_mm256_loadu_ps(in)));
    for (long k = i; k < n; ++k) y[k] = out[k - i];
  }
}
}  // namespace
#endif

bool exp_lanes(const float* x, float* y, long n) {
#ifdef PLASMA_HAVE_AVX2_KERNEL
  if (!have_vector_kernel()) return false;
  exp_lanes_avx2(x, y, n);
  return true;
#else
  (void)x;
  (void)y;
  (void)n;
  return false;
#endif
}

}  // namespace plasma
