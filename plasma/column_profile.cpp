#include "column_profile.h"

#include "simd_exp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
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

// The four-layer sum at heights k0..k1-1, with the D and E shapes from the cache.
struct row_terms {
  layer_amplitudes amp;
  layer_shape f1, f2;
  const float* cd;
  const float* ce;
  float h0, dh;
};

void rows_scalar(const row_terms& t, int k0, int k1, float* profile) {
  for (int k = k0; k < k1; ++k) {
    const float h = height(k, t.h0, t.dh);
    const float s = t.amp.d * t.cd[k] + t.amp.f2 * t.f2(h) + t.amp.f1 * t.f1(h) + t.amp.e * t.ce[k];
    profile[k] = std::sqrt(std::fabs(s));
  }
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
  const __m256 ad = _mm256_set1_ps(t.amp.d), ae = _mm256_set1_ps(t.amp.e);
  const __m256 af1 = _mm256_set1_ps(t.amp.f1), af2 = _mm256_set1_ps(t.amp.f2);
  const __m256 h0 = _mm256_set1_ps(t.h0), dh = _mm256_set1_ps(t.dh);
  const __m256 sign = _mm256_set1_ps(-0.0f);
  __m256i k8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256 h = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(k8), dh), h0);
    __m256 s = _mm256_mul_ps(ad, _mm256_loadu_ps(t.cd + k));
    s = _mm256_add_ps(s, _mm256_mul_ps(af2, shape8(t.f2, h)));
    s = _mm256_add_ps(s, _mm256_mul_ps(af1, shape8(t.f1, h)));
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

// Rays that turn below this height are E modes (the E peak is at 110 km).
constexpr double E_MODE_TOP_KM = 130.0;

double one_hop_muf(const float* fp, int n, double dh, double distance_km, muf_hint* hint, double tolerance) {
  const double guess = hint != nullptr ? hint->muf : 0.0;
  double elevation_guess = hint != nullptr ? hint->elevation : 0.0;
  constexpr double R = static_cast<double>(LAYER_EARTH_RADIUS_KM);
  constexpr double DEG = 0.017453292519943295;
  const double inf = std::numeric_limits<double>::infinity();
  // Above the largest plasma frequency a ray that has not turned goes through.
  int top_k = 0;
  for (int k = 1; k < n; ++k)
    if (fp[k] > fp[top_k]) top_k = k;
  const double top = static_cast<double>(fp[top_k]);
  if (!(top > 0.0) || top_k == 0) return std::numeric_limits<double>::quiet_NaN();
  // Per-sample terms every ray uses: r, r^2 and the segment's mid radius.
  std::vector<double> r(top_k + 1), r2(top_k + 1), r_mid(top_k + 1), fp2(top_k + 1);
  for (int k = 0; k <= top_k; ++k) {
    r[k] = R + k * dh;
    r2[k] = r[k] * r[k];
    r_mid[k] = r[k] - 0.5 * dh;
    fp2[k] = static_cast<double>(fp[k]) * static_cast<double>(fp[k]);
  }
  // Ground range of one hop (Bouguer: n r cos(elevation) = R cos(elevation)),
  // with g = n^2 r^2 - p^2 linear between samples: each segment integrates
  // p dr / (r sqrt(g)) exactly, the last one up to the turning point.
  const auto hop_range = [&](double f, double elev) {
    const double p = R * std::cos(elev);
    const double p2 = p * p;
    const double inv_f2 = 1.0 / (f * f);
    double sum = 0.0;
    double ga = R * R - p2, sa = std::sqrt(ga);
    for (int k = 1; k <= top_k; ++k) {
      const double gb = (1.0 - fp2[k] * inv_f2) * r2[k] - p2;
      if (gb <= 0.0) {
        // Turned in the E region: an E mode, which never reaches F-mode ranges.
        if (k * dh < E_MODE_TOP_KM) return inf;
        const double t = ga / (ga - gb);
        return 2.0 * R * (sum + (p / (r[k - 1] + 0.5 * t * dh)) * (2.0 * t * dh / sa));
      }
      const double sb = std::sqrt(gb);
      sum = sum + (p / r_mid[k]) * (2.0 * dh / (sa + sb));
      ga = gb;
      sa = sb;
    }
    return inf;  // through the peak
  };
  // Golden-section search of the shortest range on [a, b] (radians).
  const auto shortest = [&](double f, double a, double b, int steps, double& at) {
    const double g = 0.3819660112501051;
    double x1 = a + g * (b - a), x2 = b - g * (b - a);
    double d1 = hop_range(f, x1), d2 = hop_range(f, x2);
    for (int i = 0; i < steps; ++i) {
      if (d1 < d2) {
        b = x2;
        x2 = x1;
        d2 = d1;
        x1 = a + g * (b - a);
        d1 = hop_range(f, x1);
      } else {
        a = x1;
        x1 = x2;
        d1 = d2;
        x2 = b - g * (b - a);
        d2 = hop_range(f, x2);
      }
    }
    at = d1 < d2 ? x1 : x2;
    return std::min(d1, d2);
  };
  // Skip distance: the shortest one-hop range at f over the elevations. Near
  // the elevation of the last skip ray first; a minimum at the edge of that
  // window, or none, falls back to a scan in 3 degree steps.
  const auto skip = [&](double f) {
    if (elevation_guess > 0.0) {
      const double w = 1.5 * DEG;
      const double a = std::max(elevation_guess - w, 0.05 * DEG), b = elevation_guess + w;
      double at = 0.0;
      const double d = shortest(f, a, b, 9, at);
      if (d < inf && at - a > 0.1 * DEG && b - at > 0.1 * DEG) {
        elevation_guess = at;
        return d;
      }
    }
    double best = inf, best_e = 0.0;
    for (double e = 1.0; e <= 46.0; e += 3.0) {
      const double d = hop_range(f, e * DEG);
      if (d < best) {
        best = d;
        best_e = e;
      }
    }
    if (!(best < inf)) return inf;
    double at = 0.0;
    const double d = shortest(f, std::max(best_e - 3.0, 0.05) * DEG, (best_e + 3.0) * DEG, 11, at);
    elevation_guess = at;
    return std::min(best, d);
  };
  // The MUF is the frequency whose skip distance is the distance: regula
  // falsi (Illinois) on skip(f) - distance, bisection where a skip is infinite.
  // A guess (a nearby column's MUF) brackets it within a few per cent.
  double lo = top, hi = 8.0 * top;
  double flo = NAN, fhi = NAN;
  if (guess > top) {
    const double a = std::max(top, 0.98 * guess), b = 1.02 * guess;
    const double fa = skip(a) - distance_km, fb = skip(b) - distance_km;
    if (fa <= 0.0 && fb > 0.0) {
      lo = a, flo = fa, hi = b, fhi = fb;
    } else if (fa <= 0.0) {
      lo = b, flo = fb;  // above b: search on from there
    } else if (fb > 0.0) {
      hi = a, fhi = fa;
    }
  }
  if (std::isnan(flo)) flo = skip(lo) - distance_km;
  if (std::isnan(fhi)) fhi = skip(hi) - distance_km;
  if (!(flo <= 0.0) || !(fhi > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  int side = 0;
  for (int i = 0; i < 60 && hi - lo > tolerance * hi; ++i) {
    const double mid = std::isfinite(fhi) ? (lo * fhi - hi * flo) / (fhi - flo) : 0.5 * (lo + hi);
    const double fm = skip(mid) - distance_km;
    if (fm <= 0.0) {
      lo = mid;
      flo = fm;
      if (side == -1 && std::isfinite(fhi)) fhi = 0.5 * fhi;
      side = -1;
    } else {
      hi = mid;
      fhi = fm;
      if (side == 1) flo = 0.5 * flo;
      side = 1;
    }
    if (std::fabs(fm) < 0.05) {
      lo = hi = mid;
      break;
    }
  }
  const double muf = 0.5 * (lo + hi);
  if (hint != nullptr) {
    // Where the skip ray at the MUF turns.
    const double p2 = R * std::cos(elevation_guess) * (R * std::cos(elevation_guess));
    double turn = NAN;
    for (int k = 1; k <= top_k; ++k)
      if ((1.0 - fp2[k] / (muf * muf)) * (r[k] * r[k]) - p2 <= 0.0) {
        turn = k * dh;
        break;
      }
    *hint = {muf, elevation_guess, turn};
  }
  return muf;
}

double traced_m3000(const layer_set& l, muf_hint* hint) {
  constexpr int N = 501;  // 0 to 1000 km in 2 km steps
  std::array<float, N> fp;
  const layer_amplitudes amp = solve_amplitudes(l);
  const layer_shape f1 = f1_layer(l), f2 = f2_layer(l);
  for (int k = 0; k < N; ++k) {
    const float h = static_cast<float>(2 * k);
    const float s = amp.d * D_LAYER(h) + amp.f2 * f2(h) + amp.f1 * f1(h) + amp.e * E_LAYER(h);
    fp[k] = std::sqrt(std::fabs(s));
  }
  muf_hint h = hint != nullptr ? *hint : muf_hint{};
  // A tenth of the fit's 0.1 %.
  const double muf = one_hop_muf(fp.data(), N, 2.0, 3000.0, &h, 1e-4);
  if (hint != nullptr && std::isfinite(muf)) *hint = h;
  return muf / static_cast<double>(l.fo[2]);
}

namespace {

// The F2 peak height (km) whose factor is the target, by secant steps from
// the standard one, the first one from the slope of hmF2 = 1490 / M - 176
// (dM/dh = -M^2 / 1490); within 150 km of the standard peak and 150-700 km.
// NaN where none is found within 2 %: the factor stops falling as the peak
// rises where a strong F1 layer sets the MUF at 3000 km, or there is no
// one-hop mode at all.
// factor_text: the factor at the standard peak, if known (NaN: not yet).
// offset: where to start, from the standard peak (km; NaN: at the standard one).
double peak_height_for(layer_set l, double target, double factor_text, muf_hint hint, double offset) {
  const auto factor = [&](double hm) {
    l.hm[2] = static_cast<float>(hm);
    return traced_m3000(l, &hint) - target;  // each MUF brackets the next
  };
  const double x_text = static_cast<double>(l.hm[2]);
  const double lo = std::max(x_text - 150.0, 150.0), hi = std::min(x_text + 150.0, 700.0);
  double x0 = x_text, f0 = NAN;
  if (std::isfinite(offset)) {
    x0 = std::clamp(x_text + offset, lo, hi);
    f0 = factor(x0);
  }
  if (!std::isfinite(f0)) {
    x0 = x_text;
    f0 = std::isnan(factor_text) ? factor(x0) : factor_text - target;
  }
  double best_x = x0, best_f = f0;
  if (std::isfinite(f0) && std::fabs(f0) > 1e-3 * target) {
    double x1 = std::clamp(x0 + f0 * 1490.0 / (target * target), lo, hi);
    for (int i = 0; i < 8; ++i) {
      const double f1v = factor(x1);
      if (!std::isfinite(f1v)) break;
      if (std::fabs(f1v) < std::fabs(best_f)) {
        best_x = x1;
        best_f = f1v;
      }
      const double slope = (f1v - f0) / (x1 - x0);
      if (std::fabs(f1v) <= 1e-3 * target || !(slope < -2e-4)) break;
      x0 = x1;
      f0 = f1v;
      x1 = std::clamp(x1 - f1v / slope, lo, hi);
      if (x1 == x0) break;
    }
  }
  return std::fabs(best_f) <= 0.02 * target ? best_x : std::numeric_limits<double>::quiet_NaN();
}

// A neighbour whose fit is a good start: M(3000)F2 within 1 %, foF2 and
// foF1 within 5 % (F1 present in both or neither), hmF2 within 10 km.
bool near_column(const layer_set& a, const layer_set& b) {
  const auto close = [](float x, float y, float rel) { return std::fabs(x - y) <= rel * std::fabs(y); };
  const bool f1a = a.fo[1] > 0.0f, f1b = b.fo[1] > 0.0f;
  return close(a.m3000, b.m3000, 0.01f) && close(a.fo[2], b.fo[2], 0.05f) && f1a == f1b &&
         (!f1b || close(a.fo[1], b.fo[1], 0.05f)) && std::fabs(a.hm[2] - b.hm[2]) <= 10.0f;
}

}  // namespace

layer_set consistent_layers(const layer_set& text, consistent_start* start) {
  const double target = static_cast<double>(text.m3000);
  layer_set l = text;
  const bool warm = start != nullptr && start->valid && near_column(start->text, text);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A skip ray that turns in the F1 ledge (below hmF1 + HF1) shows an F1
  // layer setting the MUF: no F2 peak height would change it.
  muf_hint h;
  const double factor_text = traced_m3000(l, &h);
  if (start != nullptr) start->valid = false;
  if (!std::isfinite(factor_text)) return text;
  const bool f1_sets_muf = text.fo[1] > 0.0f && h.turn_height < static_cast<double>(text.hm[1] + text.h[1]);
  // From the last column's offset where it was fitted the same way; a start
  // that does not converge is tried again from the standard peak.
  const auto search = [&](double f_text, bool without_f1) {
    double x = nan;
    if (warm && start->f1_dropped == without_f1) x = peak_height_for(l, target, f_text, h, start->offset);
    return std::isnan(x) ? peak_height_for(l, target, f_text, h, nan) : x;
  };
  double hm = f1_sets_muf ? nan : search(factor_text, false);
  const bool f1_dropped = std::isnan(hm);
  if (f1_dropped) {
    // An F1 layer that sets the MUF at 3000 km hides the F2 layer from it:
    // the column is fitted without its F1 ledge (E and F2 alone).
    l.fo[1] = 0.0f;
    hm = search(nan, true);
    if (std::isnan(hm)) return text;
  }
  l.hm[2] = static_cast<float>(hm);
  if (start != nullptr) *start = {true, f1_dropped, hm - static_cast<double>(text.hm[2]), text};
  return l;
}

void column_profile(float phi, float lambda, const date& d, const activity& a, float h0, float dh,
                    int n, float* profile, profile_workspace& ws, const model_options& options) {
  check_count(n);
  layer_set l = layer_parameters(phi, lambda, d, a, ws.maps, options);
  if (options.profile == profile_shape::consistent) l = consistent_layers(l, &ws.consistent);
  const layer_amplitudes amp = solve_amplitudes(l);
  refresh_fixed_shapes(ws.fixed, h0, dh, n);
  const row_terms t = {amp, f1_layer(l), f2_layer(l), ws.fixed.d.data(), ws.fixed.e.data(), h0, dh};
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
  const layer_amplitudes amp = solve_amplitudes(l);
  const layer_shape f1 = f1_layer(l), f2 = f2_layer(l);
  for (int k = 0; k < n; ++k) {
    const float h = height(k, h0, dh);
    const float s = amp.d * D_LAYER(h) + amp.f2 * f2(h) + amp.f1 * f1(h) + amp.e * E_LAYER(h);
    profile[k] = std::sqrt(std::fabs(s));
  }
}

}  // namespace plasma
