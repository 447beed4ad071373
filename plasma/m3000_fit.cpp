#include "m3000_fit.h"

#include "column_profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace plasma {
namespace {

// Rays that turn below this height are E modes (the E peak is at 110 km).
constexpr double E_MODE_TOP_KM = 130.0;

}  // namespace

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
  layer_profile(l, 0.0f, 2.0f, N, fp.data());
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
// factor_standard: the factor at the standard peak, if known (NaN: not yet).
// offset: where to start, from the standard peak (km; NaN: at the standard one).
double peak_height_for(layer_set l, double target, double factor_standard, muf_hint hint, double offset) {
  const auto factor = [&](double hm) {
    l.hm[2] = static_cast<float>(hm);
    return traced_m3000(l, &hint) - target;  // each MUF brackets the next
  };
  const double x_standard = static_cast<double>(l.hm[2]);
  const double lo = std::max(x_standard - 150.0, 150.0), hi = std::min(x_standard + 150.0, 700.0);
  double x0 = x_standard, f0 = NAN;
  if (std::isfinite(offset)) {
    x0 = std::clamp(x_standard + offset, lo, hi);
    f0 = factor(x0);
  }
  if (!std::isfinite(f0)) {
    x0 = x_standard;
    f0 = std::isnan(factor_standard) ? factor(x0) : factor_standard - target;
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

namespace {

// The F1 ledge's own MUF at 3000 km is held to this fraction of the F2 layer's.
constexpr double F1_MUF_CAP = 0.9;

// MUF(3000 km) of the F1 ledge alone (MHz), NaN where it has none.
double f1_ledge_muf(const layer_set& l) {
  constexpr int N = 501;  // 0 to 1000 km in 2 km steps
  std::array<float, N> fp;
  f1_ledge_profile(l, 0.0f, 2.0f, N, fp.data());
  return one_hop_muf(fp.data(), N, 2.0, 3000.0, nullptr, 1e-4);
}

// The peak height fitted with these layers, from the last column's offset
// (NaN: none) or, where that does not converge, from the standard peak.
double fit_from(const layer_set& l, double target, double offset) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double hm = std::isfinite(offset) ? peak_height_for(l, target, nan, muf_hint{}, offset) : nan;
  return std::isnan(hm) ? peak_height_for(l, target, nan, muf_hint{}, nan) : hm;
}

}  // namespace

layer_set consistent_layers(const layer_set& standard, consistent_start* start) {
  const double target = static_cast<double>(standard.m3000);
  const bool warm = start != nullptr && start->valid && near_column(start->standard, standard);
  const double offset = warm ? start->offset : std::numeric_limits<double>::quiet_NaN();
  if (start != nullptr) start->valid = false;
  // The maps' M(3000)F2 says that at 3000 km the F2 layer sets the MUF. An
  // F1 ledge whose own nose would reach that MUF there (or hide the F2 layer
  // from it) is scaled down: its critical frequency times the factor that
  // holds its MUF(3000) to F1_MUF_CAP of the F2 layer's, about linear in
  // foF1. The factor follows the layers continuously, so the ledge fades as
  // it grows into that role rather than switching off, and neither the
  // profile nor the MUFs jump from one minute or column to the next.
  const double f1_muf = f1_ledge_muf(standard);
  const double f2_muf = target * static_cast<double>(standard.fo[2]);
  double scale = 1.0;
  if (f1_muf > F1_MUF_CAP * f2_muf) scale = F1_MUF_CAP * f2_muf / f1_muf;
  layer_set l = standard;
  l.fo[1] = static_cast<float>(scale * static_cast<double>(standard.fo[1]));
  double hm = fit_from(l, target, offset);
  if (std::isnan(hm)) {
    // No F2 peak height gives it back with the ledge: fitted without it.
    l.fo[1] = 0.0f;
    scale = 0.0;
    hm = fit_from(l, target, offset);
    if (std::isnan(hm)) return standard;
  }
  l.hm[2] = static_cast<float>(hm);
  if (start != nullptr) *start = {true, scale, hm - static_cast<double>(standard.hm[2]), standard};
  return l;
}

}  // namespace plasma
