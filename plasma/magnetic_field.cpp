#include "magnetic_field.h"

#include <cmath>
#include <stdexcept>

#include "layer_parameters.h"

namespace plasma {

field_coefficients igrf_coefficients_at(double year) {
  if (!igrf_covers(year))
    throw std::out_of_range("field year outside 1900..2030");
  const int epochs = igrf_epoch_count;
  int e = 0;
  while (e + 2 < epochs && year >= igrf_epochs[e + 1]) ++e;
  const double t = (year - igrf_epochs[e]) / (igrf_epochs[e + 1] - igrf_epochs[e]);
  field_coefficients c;
  c.year = year;
  for (int k = 0; k < IGRF_TERMS; ++k) {
    const double* v = igrf_coefficients + static_cast<long>(k) * epochs;
    c.gh[k] = v[e] + t * (v[e + 1] - v[e]);
  }
  return c;
}

field_vector main_field(const field_coefficients& c, double r_km, double colatitude, double longitude) {
  const double ct = std::cos(colatitude), st = std::sin(colatitude);
  // Schmidt semi-normalised P(n, m)(cos theta) and their theta derivatives,
  // by the recurrences in n (diagonal first, then down each order).
  constexpr int N = IGRF_DEGREE;
  double p[N + 1][N + 1] = {}, dp[N + 1][N + 1] = {};
  p[0][0] = 1.0;
  for (int n = 1; n <= N; ++n) {
    // The general factor would be sqrt(1/2) at n = 1, but Schmidt normalisation doubles the square
    // for m > 0, leaving exactly sin(theta).
    if (n == 1) {
      p[1][1] = st;
      dp[1][1] = ct;
    } else {
      const double k = std::sqrt((2.0 * n - 1.0) / (2.0 * n));
      p[n][n] = k * st * p[n - 1][n - 1];
      dp[n][n] = k * (ct * p[n - 1][n - 1] + st * dp[n - 1][n - 1]);
    }
    for (int m = 0; m < n; ++m) {
      const double a = std::sqrt(static_cast<double>(n * n - m * m));
      // Zero at m = n - 1, where the term two degrees down does not exist.
      const double b = std::sqrt(static_cast<double>((n - 1) * (n - 1) - m * m));
      const double p2 = n >= 2 ? p[n - 2][m] : 0.0, dp2 = n >= 2 ? dp[n - 2][m] : 0.0;
      p[n][m] = ((2.0 * n - 1.0) * ct * p[n - 1][m] - b * p2) / a;
      dp[n][m] = ((2.0 * n - 1.0) * (ct * dp[n - 1][m] - st * p[n - 1][m]) - b * dp2) / a;
    }
  }
  double cm[N + 1], sm[N + 1];
  for (int m = 0; m <= N; ++m) {
    cm[m] = std::cos(m * longitude);
    sm[m] = std::sin(m * longitude);
  }
  const double ratio = IGRF_REFERENCE_RADIUS_KM / r_km;
  double rn = ratio * ratio;  // (a / r)^(n + 2), from n = 0
  double br = 0.0, bt = 0.0, bp = 0.0;
  for (int n = 1; n <= N; ++n) {
    // Multiplied before use, so n = 1 gets the cube of the ratio.
    rn = rn * ratio;
    double sr = 0.0, st_sum = 0.0, sp = 0.0;
    for (int m = 0; m <= n; ++m) {
      const double g = c.gh[m == 0 ? n * n - 1 : n * n + 2 * m - 2];
      const double h = m == 0 ? 0.0 : c.gh[n * n + 2 * m - 1];
      const double cos_part = g * cm[m] + h * sm[m];
      sr = sr + cos_part * p[n][m];
      st_sum = st_sum + cos_part * dp[n][m];
      sp = sp + m * (g * sm[m] - h * cm[m]) * p[n][m];
    }
    br = br + (n + 1) * rn * sr;
    bt = bt - rn * st_sum;
    bp = bp + rn * sp;
  }
  // On the axis the east component has a finite limit that the 1/sin form
  // cannot give; the dip does not need it there.
  bp = st != 0.0 ? bp / st : 0.0;
  // bt points south and br outward, hence the signs for north and down.
  return {-bt, bp, -br};
}

float igrf_dip(const field_coefficients& c, float lambda, float phi) {
  constexpr double DEG = 0.017453292519943295;
  const double colat = (90.0 - static_cast<double>(phi)) * DEG;
  const field_vector b = main_field(c, static_cast<double>(LAYER_EARTH_RADIUS_KM) + FIELD_HEIGHT_KM, colat,
                                    static_cast<double>(lambda) * DEG);
  return static_cast<float>(std::atan2(b.z, std::hypot(b.x, b.y)) / DEG);
}

}  // namespace plasma
