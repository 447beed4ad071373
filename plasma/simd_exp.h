// Single-precision exp of eight lanes at once (AVX2), the same evaluation as
// the C library's scalar expf on glibc: x / ln 2 = k / 32 + r, a 32-entry
// table of 2^(i/32), a cubic in r, all in double, then one rounding to float.
// It matches glibc's expf as selected on processors with FMA, whose reduced
// argument is formed with one fused multiply-subtract: bit for bit over every
// float (checked exhaustively on glibc 2.36); to within rounding elsewhere.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLASMA_HAVE_AVX2_KERNEL 1
#include <immintrin.h>

#include <cstdint>

namespace plasma::simd {

// tab[i] = bits(2^(i/32)) - (i << 52) / 32: the exponent of 2^(k/32) is added
// back from the integer part of k.
inline constexpr std::uint64_t EXP_TABLE[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};
inline constexpr double EXP_INV_LN2_N = 0x1.71547652b82fep+0 * 32;
inline constexpr double EXP_SHIFT = 0x1.8p+52;  // rounds to an integer in the low mantissa bits
inline constexpr double EXP_C0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
inline constexpr double EXP_C1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
inline constexpr double EXP_C2 = 0x1.62e42ff0c52d6p-1 / 32;
inline constexpr float EXP_UNDERFLOW = -0x1.9fe368p6f;  // below: rounds to 0
inline constexpr float EXP_OVERFLOW = 0x1.62e42ep6f;    // above: rounds to infinity

__attribute__((target("avx2,fma"))) inline __m256d exp_core(__m256d xd) {
  const __m256d z = _mm256_mul_pd(_mm256_set1_pd(EXP_INV_LN2_N), xd);
  __m256d kd = _mm256_add_pd(z, _mm256_set1_pd(EXP_SHIFT));
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, _mm256_set1_pd(EXP_SHIFT));
  // The reduced argument with one rounding: x / ln 2 * 32 - k exactly, then rounded.
  const __m256d r = _mm256_fmsub_pd(_mm256_set1_pd(EXP_INV_LN2_N), xd, kd);
  const __m256i idx = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
  __m256i t = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(EXP_TABLE), idx, 8);
  t = _mm256_add_epi64(t, _mm256_slli_epi64(ki, 47));
  const __m256d s = _mm256_castsi256_pd(t);
  const __m256d p = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(EXP_C0), r), _mm256_set1_pd(EXP_C1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(EXP_C2), r), _mm256_set1_pd(1.0));
  y = _mm256_add_pd(_mm256_mul_pd(p, r2), y);
  return _mm256_mul_pd(y, s);
}

__attribute__((target("avx2,fma"))) inline __m256 exp8(__m256 x) {
  // Out-of-range lanes are evaluated at 0 and replaced below.
  const __m256 under = _mm256_cmp_ps(x, _mm256_set1_ps(EXP_UNDERFLOW), _CMP_LT_OQ);
  const __m256 over = _mm256_cmp_ps(x, _mm256_set1_ps(EXP_OVERFLOW), _CMP_GT_OQ);
  const __m256 nan = _mm256_cmp_ps(x, x, _CMP_UNORD_Q);
  const __m256 special = _mm256_or_ps(_mm256_or_ps(under, over), nan);
  const __m256 xs = _mm256_andnot_ps(special, x);
  const __m256d lo = exp_core(_mm256_cvtps_pd(_mm256_castps256_ps128(xs)));
  const __m256d hi = exp_core(_mm256_cvtps_pd(_mm256_extractf128_ps(xs, 1)));
  __m256 y = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
  y = _mm256_andnot_ps(under, y);  // +0
  y = _mm256_blendv_ps(y, _mm256_set1_ps(__builtin_inff()), over);
  y = _mm256_blendv_ps(y, _mm256_add_ps(x, x), nan);
  return y;
}

}  // namespace plasma::simd
#endif

namespace plasma {

// y[i] = exp(x[i]) for i < n with the eight-lane kernel; false (and nothing
// written) where the processor lacks AVX2 or the build has no such kernel.
bool exp_lanes(const float* x, float* y, long n);

bool have_vector_kernel();

}  // namespace plasma
