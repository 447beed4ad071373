#include "ray_integration.h"

#include <cmath>

#include "constants.h"

namespace pellac {

void ray_derivatives(const double* y, int m, double f2, plasma_probe& medium, double* dydtau) {
  const double r = y[0];
  const double p = y[1];
  const plasma_sample s = medium(EARTH_RADIUS_KM * y[2], r - EARTH_RADIUS_KM);
  const double x = PLASMA_CONSTANT * s.n / f2;
  const double n2 = 1.0 - x;
  const double g1 = -PLASMA_CONSTANT * s.dn / f2;  // d(n^2)/dh
  const double d = n2 - p * p;
  const double q = std::sqrt(d * d + 1e-10);
  dydtau[0] = p;
  dydtau[1] = q / r + g1 / 2.0;
  dydtau[2] = std::sqrt(q) / r;
  if (m == RAY_STATE_RAY) return;
  if (m == RAY_STATE_TUBE) {
    // Derivatives of the three ray rates with respect to r and p; Q depends
    // on both through n^2 - p^2 (d(n^2)/dr = G), smoothed as Q itself is.
    const double g2 = -PLASMA_CONSTANT * s.d2n / f2;
    const double sq = std::sqrt(q);
    const double dq_dr = d / q * g1;
    const double dq_dp = -2.0 * p * (d / q);
    const double dpdot_dr = dq_dr / r - q / (r * r) + g2 / 2.0;
    const double dpdot_dp = dq_dp / r;
    const double dthdot_dr = dq_dr / (2.0 * sq * r) - sq / (r * r);
    const double dthdot_dp = dq_dp / (2.0 * sq * r);
    const double dr_de = y[3];
    const double dp_de = y[4];
    dydtau[3] = dp_de;
    dydtau[4] = dpdot_dr * dr_de + dpdot_dp * dp_de;
    dydtau[5] = n2;
    dydtau[6] = dthdot_dr * dr_de + dthdot_dp * dp_de;
    return;
  }

  const double u = y[3];
  const double v = y[4];
  const double g2 = -PLASMA_CONSTANT * s.d2n / f2;  // d2(n^2)/dh2
  const double w = g1 * u / 2.0 - p * v;
  dydtau[3] = p * u / r - p * w / q + v;
  dydtau[4] = (g2 + g1 / r) * u / 2.0 - (g1 / (2.0 * q) - 1.0 / r) * w;
  dydtau[5] = n2;
}

namespace {

// Fehlberg 4(5) tableau, non-dyadic entries rounded to 15 significant digits.
// Subtracted terms are written with their sign in the formulas below.
struct fehlberg {
  static constexpr double A21 = 0.25;
  static constexpr double A31 = 0.09375, A32 = 0.28125;
  static constexpr double A41 = 0.87938097405553, A42 = 3.27719617660446, A43 = 3.32089212562585;
  static constexpr double A51 = 2.03240740740741, A52 = 8.0, A53 = 7.17348927875244,
                          A54 = 0.205896686159844;
  static constexpr double A61 = 0.296296296296296, A62 = 2.0, A63 = 1.38167641325536,
                          A64 = 0.452972709551657, A65 = 0.275;
  // fifth-order advance
  static constexpr double B1 = 0.118518518518519, B3 = 0.518986354775828,
                          B4 = 0.506131490342017, B5 = 0.18, B6 = 0.0363636363636364;
  // fifth- minus fourth-order weights
  static constexpr double E1 = 0.00277777777777778, E3 = 0.0299415204678363,
                          E4 = 0.0291998936735779, E5 = 0.02, E6 = 0.0363636363636364;
};

constexpr int MAX_ATTEMPTS = 4;

// The five later stages of an attempt of length h from y, given k[0] = F(y).
void stages(const double* y, int m, double h, double f2, plasma_probe& medium,
            double (&k)[6][RAY_STATE_MAX]) {
  using c = fehlberg;
  double z[RAY_STATE_MAX] = {};  // m of them are set before each use
  const double* k1 = k[0];
  double* k2 = k[1];
  double* k3 = k[2];
  double* k4 = k[3];
  double* k5 = k[4];
  double* k6 = k[5];
  for (int i = 0; i < m; ++i) z[i] = y[i] + h * (c::A21 * k1[i]);
  ray_derivatives(z, m, f2, medium, k2);
  for (int i = 0; i < m; ++i) z[i] = y[i] + h * (c::A31 * k1[i] + c::A32 * k2[i]);
  ray_derivatives(z, m, f2, medium, k3);
  for (int i = 0; i < m; ++i)
    z[i] = y[i] + h * (c::A41 * k1[i] - c::A42 * k2[i] + c::A43 * k3[i]);
  ray_derivatives(z, m, f2, medium, k4);
  for (int i = 0; i < m; ++i)
    z[i] = y[i] + h * (c::A51 * k1[i] - c::A52 * k2[i] + c::A53 * k3[i] - c::A54 * k4[i]);
  ray_derivatives(z, m, f2, medium, k5);
  for (int i = 0; i < m; ++i)
    z[i] = y[i] + h * (-c::A61 * k1[i] + c::A62 * k2[i] - c::A63 * k3[i] + c::A64 * k4[i] -
                       c::A65 * k5[i]);
  ray_derivatives(z, m, f2, medium, k6);
}

// Fifth-order advance of component i.
inline double advanced(const double* y, double h, const double (&k)[6][RAY_STATE_MAX], int i) {
  using c = fehlberg;
  return y[i] + h * (c::B1 * k[0][i] + c::B3 * k[2][i] + c::B4 * k[3][i] - c::B5 * k[4][i] +
                     c::B6 * k[5][i]);
}

// Fifth- minus fourth-order combination of the stages, component i.
inline double error_rate(const double (&k)[6][RAY_STATE_MAX], int i) {
  using c = fehlberg;
  return c::E1 * k[0][i] - c::E3 * k[2][i] - c::E4 * k[3][i] + c::E5 * k[4][i] + c::E6 * k[5][i];
}

// Absolute error floors of r, p, theta, u, v, P and the relative bound.
constexpr double PRECISE_ATOL[RAY_STATE_TUBE] = {1e-5, 1e-8, 1e-5 / EARTH_RADIUS_KM, 1e-5, 1e-8, 1e-5,
                                                  1e-5 / EARTH_RADIUS_KM};
constexpr double PRECISE_RTOL = 1e-8;
constexpr int PRECISE_MAX_ATTEMPTS = 100;

// r, p and theta all finite.
inline bool finite_ray(const double* y) {
  return std::isfinite(y[0]) && std::isfinite(y[1]) && std::isfinite(y[2]);
}

// factor clamped into [low, high]; NaN gives low.
inline double clamped(double factor, double low, double high) {
  if (!(factor >= low)) return low;
  return factor > high ? high : factor;
}

}  // namespace

void rkf45_step(double& tau, double* y, int m, double& step, double tolerance, double h_min,
                double h_max, double f2, plasma_probe& medium) {
  double k[6][RAY_STATE_MAX];
  // The first stage depends on the entry state only: the same for every attempt.
  ray_derivatives(y, m, f2, medium, k[0]);

  double err = 1e20;
  int attempts = 0;
  double h = step;
  do {
    ++attempts;
    h = step;
    stages(y, m, h, f2, medium, k);
    // Only theta is measured, and the rate is not multiplied by h.
    err = std::fabs(error_rate(k, 2)) + 1e-30;
    const double s = err >= tolerance ? std::pow(std::fabs(tolerance / err), 0.25)
                                      : std::pow(std::fabs(tolerance / err), 0.2);
    double q = 0.84 * s;
    if (q < 0.1) q = 0.1;
    if (q > 10.0) q = 10.0;
    step = q * h;
    if (step < h_min) step = h_min;
    if (step > h_max) step = h_max;
  } while (err > tolerance && attempts < MAX_ATTEMPTS);

  for (int i = 0; i < m; ++i) y[i] = advanced(y, h, k, i);
  tau = tau + h;
}

double rkf45_precise_step(double& tau, double* y, double& step, double h_max, double f2,
                          plasma_probe& medium) {
  constexpr int m = RAY_STATE_TUBE;
  double k[6][RAY_STATE_MAX];
  double y_new[RAY_STATE_MAX];
  ray_derivatives(y, m, f2, medium, k[0]);

  double h = step < h_max ? step : h_max;
  if (h < PRECISE_MIN_STEP) h = PRECISE_MIN_STEP;
  bool rejected = false;
  for (int attempts = 1;; ++attempts) {
    stages(y, m, h, f2, medium, k);
    double err = 0.0;
    for (int i = 0; i < m; ++i) y_new[i] = advanced(y, h, k, i);
    // The variations and the phase path never feed back into the ray: once
    // they have overflowed (the tube of a trapped ray widens exponentially),
    // they leave the error control, which would otherwise shrink every step
    // to the minimum for a value that is lost anyway. A ray that is not a
    // number has no error to control at all.
    const int controlled = finite_ray(y) && finite_ray(y_new) ? m : 0;
    for (int i = 0; i < controlled; ++i) {
      if (i >= RAY_STATE_RAY && !(std::isfinite(y[i]) && std::isfinite(y_new[i]))) continue;
      const double e = h * error_rate(k, i);
      const double big = std::fabs(y[i]) > std::fabs(y_new[i]) ? std::fabs(y[i]) : std::fabs(y_new[i]);
      const double ratio = std::fabs(e) / (PRECISE_ATOL[i] + PRECISE_RTOL * big);
      // NaN counts as too large and stays.
      if (!(ratio <= err) && !std::isnan(err)) err = ratio;
    }
    const bool last = attempts >= PRECISE_MAX_ATTEMPTS || h <= PRECISE_MIN_STEP;
    if (err <= 1.0 || last) {
      double next = h * clamped(0.9 * std::pow(err, -0.2), 0.2, 5.0);
      if (rejected && next > h) next = h;
      if (next < PRECISE_MIN_STEP) next = PRECISE_MIN_STEP;
      step = next;
      break;
    }
    rejected = true;
    h = h * clamped(0.9 * std::pow(err, -0.25), 0.2, 0.9);
    if (h < PRECISE_MIN_STEP) h = PRECISE_MIN_STEP;
  }
  for (int i = 0; i < m; ++i) y[i] = y_new[i];
  tau = tau + h;
  return h;
}

void rkf45_advance(const double* y, double h, double f2, plasma_probe& medium, double* y_new) {
  constexpr int m = RAY_STATE_TUBE;
  double k[6][RAY_STATE_MAX];
  ray_derivatives(y, m, f2, medium, k[0]);
  stages(y, m, h, f2, medium, k);
  for (int i = 0; i < m; ++i) y_new[i] = advanced(y, h, k, i);
}

}  // namespace pellac
