#include "column_profile.h"

#include "m3000_fit.h"
#include "simd_exp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace plasma {
namespace {

// Chapman layer shape parameters: z = f (h - hm) / H, exponent s.
struct layer_shape {
  float hm, thickness, f, s;
  float operator()(float h) const { return chapman_shape(s, f * (h - hm) / thickness); }
};

constexpr float D_PEAK_KM = 70.0f;
constexpr float D_THICKNESS_KM = 5.0f;
constexpr float D_FRACTION = 0.01f;  // D amplitude as a fraction of foE^2
constexpr float ALPHA_FACTOR = 2.0f;
constexpr float ALPHA_EXPONENT = 0.5f;
constexpr float F2_FACTOR = 1.4142f;
constexpr float F2_EXPONENT = 1.0f;

constexpr layer_shape D_LAYER = {D_PEAK_KM, D_THICKNESS_KM, ALPHA_FACTOR, ALPHA_EXPONENT};
constexpr layer_shape E_LAYER = {E_PEAK_KM, E_THICKNESS_KM, ALPHA_FACTOR, ALPHA_EXPONENT};

layer_shape f1_layer(const layer_set& l) { return {l.hm[1], l.h[1], ALPHA_FACTOR, ALPHA_EXPONENT}; }
layer_shape f2_layer(const layer_set& l) { return {l.hm[2], l.h[2], F2_FACTOR, F2_EXPONENT}; }

float height(int k, float h0, float dh) { return static_cast<float>(k) * dh + h0; }

void check_count(int n) {
  if (n < 0 || n > MAX_PROFILE_POINTS) throw std::out_of_range("profile height count outside 0..2001");
}

bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

void refresh_fixed_shapes(fixed_layer_shapes& c, float h0, float dh, int n) {
  if (!(c.valid && same(c.h0, h0) && same(c.dh, dh))) {
    c.d.clear();
    c.e.clear();
    c.valid = true;
    c.h0 = h0;
    c.dh = dh;
  }
  for (int k = static_cast<int>(c.d.size()); k < n; ++k) {
    const float h = height(k, h0, dh);
    c.d.push_back(D_LAYER(h));
    c.e.push_back(E_LAYER(h));
  }
}

// One column's four layers: the solved amplitudes and the F1 and F2 shapes.
struct column_layers {
  layer_amplitudes amp;
  layer_shape f1, f2;
  explicit column_layers(const layer_set& l) : amp(solve_amplitudes(l)), f1(f1_layer(l)), f2(f2_layer(l)) {}
  column_layers(const layer_amplitudes& a, const layer_set& l) : amp(a), f1(f1_layer(l)), f2(f2_layer(l)) {}
  // Plasma frequency at height h, sqrt |S| of the four-layer sum S (a
  // negative amplitude can make S negative); cd, ce: the D and E shapes at h.
  float at(float h, float cd, float ce) const {
    const float s = amp.d * cd + amp.f2 * f2(h) + amp.f1 * f1(h) + amp.e * ce;
    return std::sqrt(std::fabs(s));
  }
  float at(float h) const { return at(h, D_LAYER(h), E_LAYER(h)); }
};

// The sum at heights k0..k1-1, with the D and E shapes from the cache.
struct row_terms {
  column_layers c;
  const float* cd;
  const float* ce;
  float h0, dh;
};

void rows_scalar(const row_terms& t, int k0, int k1, float* profile) {
  for (int k = k0; k < k1; ++k) profile[k] = t.c.at(height(k, t.h0, t.dh), t.cd[k], t.ce[k]);
}

#ifdef PLASMA_HAVE_AVX2_KERNEL
// Eight heights at a time, each operation the one of the scalar formula.
__attribute__((target("avx2,fma"))) inline __m256 shape8(const layer_shape& l, __m256 h) {
  const __m256 z = _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(l.f), _mm256_sub_ps(h, _mm256_set1_ps(l.hm))),
                                 _mm256_set1_ps(l.thickness));
  // min(max(z, -30), 30), a NaN z passing through as in the scalar clamp.
  const __m256 zc = _mm256_min_ps(_mm256_set1_ps(30.0f), _mm256_max_ps(_mm256_set1_ps(-30.0f), z));
  const __m256 inner = _mm256_sub_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), zc),
                                     simd::exp8(_mm256_xor_ps(_mm256_set1_ps(-0.0f), zc)));
  return simd::exp8(_mm256_mul_ps(_mm256_set1_ps(l.s), inner));
}

__attribute__((target("avx2,fma"))) int rows_avx2(const row_terms& t, int n, float* profile) {
  const __m256 ad = _mm256_set1_ps(t.c.amp.d), ae = _mm256_set1_ps(t.c.amp.e);
  const __m256 af1 = _mm256_set1_ps(t.c.amp.f1), af2 = _mm256_set1_ps(t.c.amp.f2);
  const __m256 h0 = _mm256_set1_ps(t.h0), dh = _mm256_set1_ps(t.dh);
  const __m256 sign = _mm256_set1_ps(-0.0f);
  __m256i k8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256 h = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(k8), dh), h0);
    __m256 s = _mm256_mul_ps(ad, _mm256_loadu_ps(t.cd + k));
    s = _mm256_add_ps(s, _mm256_mul_ps(af2, shape8(t.c.f2, h)));
    s = _mm256_add_ps(s, _mm256_mul_ps(af1, shape8(t.c.f1, h)));
    s = _mm256_add_ps(s, _mm256_mul_ps(ae, _mm256_loadu_ps(t.ce + k)));
    _mm256_storeu_ps(profile + k, _mm256_sqrt_ps(_mm256_andnot_ps(sign, s)));
    k8 = _mm256_add_epi32(k8, _mm256_set1_epi32(8));
  }
  return k;
}
#endif

}  // namespace

float chapman_shape(float s, float z) {
  const float zc = std::min(std::max(z, -30.0f), 30.0f);
  return std::exp(s * ((1.0f - zc) - std::exp(-zc)));
}

float det3(const vec3f& u, const vec3f& v, const vec3f& w) {
  return u[0] * (v[1] * w[2] - w[1] * v[2]) - v[0] * (u[1] * w[2] - w[1] * u[2]) +
         w[0] * (u[1] * v[2] - v[1] * u[2]);
}

layer_amplitudes solve_amplitudes(const layer_set& l) {
  const layer_shape f1 = f1_layer(l), f2 = f2_layer(l);
  // G(i, j): shape of layer j at the peak of layer i; columns of G are the layers.
  const float g_e_f1 = f1(E_PEAK_KM), g_e_f2 = f2(E_PEAK_KM);
  const float g_f1_e = E_LAYER(l.hm[1]), g_f1_f2 = f2(l.hm[1]);
  const float g_f2_e = E_LAYER(l.hm[2]), g_f2_f1 = f1(l.hm[2]);
  const vec3f col_e = {1.0f, g_f1_e, g_f2_e};
  const vec3f col_f1 = {g_e_f1, 1.0f, g_f2_f1};
  const vec3f col_f2 = {g_e_f2, g_f1_f2, 1.0f};
  const float foe2 = l.fo[0] * l.fo[0], fof12 = l.fo[1] * l.fo[1], fof22 = l.fo[2] * l.fo[2];
  const vec3f rhs = {foe2, fof12, fof22};

  const float det = det3(col_e, col_f1, col_f2);
  layer_amplitudes a;
  a.e = det3(rhs, col_f1, col_f2) / det;
  a.f1 = det3(col_e, rhs, col_f2) / det;
  a.f2 = det3(col_e, col_f1, rhs) / det;
  // No F1 ledge (a negative F1 amplitude), or F1 and F2 that the three peaks
  // cannot tell apart: when the two peaks nearly coincide the system is close
  // to singular and gives huge amplitudes of opposite sign, a negative F2 one
  // among them (or none that is a number). Fit E and F2 at their own peaks.
  if (!(a.f1 >= 0.0f) || !(a.f2 >= 0.0f)) {
    a.f1 = 0.0f;
    a.e = (foe2 - g_e_f2 * fof22) / (1.0f - g_e_f2 * g_f2_e);
    a.f2 = (fof22 - g_f2_e * foe2) / (1.0f - g_e_f2 * g_f2_e);
  }
  a.d = D_FRACTION * foe2;
  return a;
}

void column_profile(float phi, float lambda, const date& d, const activity& a, float h0, float dh,
                    int n, float* profile, profile_workspace& ws, const model_options& options) {
  check_count(n);
  layer_set l = layer_parameters(phi, lambda, d, a, ws.maps, options);
  if (options.profile == profile_shape::consistent) l = consistent_layers(l, &ws.consistent);
  refresh_fixed_shapes(ws.fixed, h0, dh, n);
  const row_terms t = {column_layers(l), ws.fixed.d.data(), ws.fixed.e.data(), h0, dh};
  int done = 0;
#ifdef PLASMA_HAVE_AVX2_KERNEL
  if (ws.vectorised && have_vector_kernel()) done = rows_avx2(t, n, profile);
#endif
  rows_scalar(t, done, n, profile);
}

void column_profile_reference(float phi, float lambda, const date& d, const activity& a, float h0,
                              float dh, int n, float* profile, map_scratch& maps,
                              const model_options& options) {
  check_count(n);
  layer_set l = layer_parameters(phi, lambda, d, a, maps, options);
  if (options.profile == profile_shape::consistent) l = consistent_layers(l);
  layer_profile(l, h0, dh, n, profile);
}

void layer_profile(const layer_set& l, float h0, float dh, int n, float* profile) {
  const column_layers c(l);
  for (int k = 0; k < n; ++k) profile[k] = c.at(height(k, h0, dh));
}

void f1_ledge_profile(const layer_set& l, float h0, float dh, int n, float* profile) {
  const layer_shape f1 = f1_layer(l);
  const float g_e_f1 = f1(E_PEAK_KM), g_f1_e = E_LAYER(l.hm[1]);
  const float foe2 = l.fo[0] * l.fo[0], fof12 = l.fo[1] * l.fo[1];
  layer_amplitudes a;
  a.e = (foe2 - g_e_f1 * fof12) / (1.0f - g_e_f1 * g_f1_e);
  a.f1 = (fof12 - g_f1_e * foe2) / (1.0f - g_e_f1 * g_f1_e);
  a.f2 = 0.0f;
  a.d = D_FRACTION * foe2;
  const column_layers c(a, l);
  for (int k = 0; k < n; ++k) profile[k] = c.at(height(k, h0, dh));
}

}  // namespace plasma
