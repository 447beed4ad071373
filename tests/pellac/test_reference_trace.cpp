// The tracer against a plain transcription of its formulas: plasma
// frequencies squared at each use, integer stencil indices, every stage
// evaluated afresh. The faster forms (density grid made once, shared first
// stage, remembered interpolation) must not change a bit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "constants.h"
#include "layer_grid.h"
#include "trace_ray.h"

namespace pellac {
namespace {

// The columns of nh heights lie one after another, so the height index k runs fastest. Both
// indices start at 1: n(1, 2) reads fp[nh], the lowest node of the second column. Nothing is
// checked here; plain_interpolate keeps k and l in range.
struct plain_grid {
  std::vector<double> fp;  // plasma frequency, MHz
  double h0, dh, dr;
  int nr, nh;
  double n(int k, int l) const {  // 1-based
    const double g = fp[(k - 1) + (l - 1) * nh];
    return g * g / PLASMA_CONSTANT;
  }
};

// Cubic convolution from p1 at t = 0 to p2 at t = 1. Halfway the weights are -1/16, 9/16, 9/16 and
// -1/16, so the result can drop below zero between nodes that are not negative.
double conv(double t, double p0, double p1, double p2, double p3) {
  return p1 + t * 0.5 * (p2 - p0) + t * t * (p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3) +
         t * t * t * (1.5 * (p1 - p2) + 0.5 * (p3 - p0));
}

void plain_interpolate(double x, double h, const plain_grid& q, double& n, double& dn, double& d2n) {
  n = dn = d2n = 0;
  if (h < q.h0) return;
  const double u = (h - q.h0) / q.dh;
  int i = static_cast<int>(std::trunc(u)) + 1;
  // Rows i-2 to i+3 must exist, hence 3 to nh-3. Only the index is clamped, so near the edges g
  // leaves 0 to 1 and the cubic extrapolates. With h0 = 0 and dh = 2, h = 101 gives i = 51 and g =
  // 0.5.
  if (i < 3) i = 3;
  if (i > q.nh - 3) i = q.nh - 3;
  const double g = u - (i - 1);
  const double w = x / q.dr;
  int j = static_cast<int>(std::trunc(w)) + 1;
  if (j < 2) j = 2;
  if (j > q.nr - 2) j = q.nr - 2;
  const double t = w - (j - 1);
  double r[7];  // r[1..6]: rows i-2 .. i+3
  for (int k = i - 2; k <= i + 3; ++k)
    r[k - i + 3] = conv(t, q.n(k, j - 1), q.n(k, j), q.n(k, j + 1), q.n(k, j + 2));
  // r[3] is row i.
  n = conv(g, r[2], r[3], r[4], r[5]);
  // An undershoot of the cubic counts as empty space; the derivatives keep their initial zeros, so
  // no gradient bends the ray there.
  if (n < 0) {
    n = 0;
    return;
  }
  // Differences between rows are interpolated with the same cubic; this is why six rows are read
  // although n needs four.
  dn = conv(g, r[3] - r[1], r[4] - r[2], r[5] - r[3], r[6] - r[4]) / (2 * q.dh);
  d2n = conv(g, r[1] - 2 * r[2] + r[3], r[2] - 2 * r[3] + r[4], r[3] - 2 * r[4] + r[5],
             r[4] - 2 * r[5] + r[6]) / (q.dh * q.dh);
}

// State along the group path: radius, its rate, angle at the Earth's centre, two variations with
// launch elevation, phase path. The first three do not depend on the rest, so m = 3 follows the
// same ray as m = 6.
void plain_derivatives(const double* y, int m, double f2, const plain_grid& q, double* d) {
  double n, dn, d2n;
  plain_interpolate(EARTH_RADIUS_KM * y[2], y[0] - EARTH_RADIUS_KM, q, n, dn, d2n);
  const double n2 = 1 - PLASMA_CONSTANT * n / f2;
  const double G = -PLASMA_CONSTANT * dn / f2;
  const double G2 = -PLASMA_CONSTANT * d2n / f2;
  // The 1e-10 holds Q at 1e-5 or more, so the divisions by Q stay finite where n2 equals y[1]
  // squared.
  const double Q = std::sqrt((n2 - y[1] * y[1]) * (n2 - y[1] * y[1]) + 1e-10);
  d[0] = y[1];
  d[1] = Q / y[0] + G / 2;
  d[2] = std::sqrt(Q) / y[0];
  if (m == 6) {
    const double W = G * y[3] / 2 - y[1] * y[4];
    d[3] = y[1] * y[3] / y[0] - y[1] * W / Q + y[4];
    d[4] = (G2 + G / y[0]) * y[3] / 2 - (G / (2 * Q) - 1 / y[0]) * W;
    d[5] = n2;
  }
}

// One Fehlberg step of at most four attempts; the fourth is accepted even if its error exceeds
// tol. The state advances by h, the length last tried, while step leaves as the proposal for the
// next call.
void plain_rkf45(double& tau, double* y, int m, double& step, double tol, double f2, const plain_grid& q) {
  double k[7][6], z[6], h = step, err = 1e20;
  int attempts = 0;
  while (err > tol && attempts < 4) {
    ++attempts;
    h = step;
    plain_derivatives(y, m, f2, q, k[1]);
    for (int c = 0; c < m; ++c) z[c] = y[c] + h * (0.25 * k[1][c]);
    plain_derivatives(z, m, f2, q, k[2]);
    for (int c = 0; c < m; ++c) z[c] = y[c] + h * (3.0 / 32 * k[1][c] + 9.0 / 32 * k[2][c]);
    plain_derivatives(z, m, f2, q, k[3]);
    for (int c = 0; c < m; ++c)
      z[c] = y[c] + h * (0.87938097405553 * k[1][c] - 3.27719617660446 * k[2][c] + 3.32089212562585 * k[3][c]);
    plain_derivatives(z, m, f2, q, k[4]);
    for (int c = 0; c < m; ++c)
      z[c] = y[c] + h * (2.03240740740741 * k[1][c] - 8 * k[2][c] + 7.17348927875244 * k[3][c] -
                         0.205896686159844 * k[4][c]);
    plain_derivatives(z, m, f2, q, k[5]);
    for (int c = 0; c < m; ++c)
      z[c] = y[c] + h * (-0.296296296296296 * k[1][c] + 2 * k[2][c] - 1.38167641325536 * k[3][c] +
                         0.452972709551657 * k[4][c] - 0.275 * k[5][c]);
    plain_derivatives(z, m, f2, q, k[6]);
    // The angle y[2] alone controls the error, so the tube variations and the phase path cannot
    // change the step.
    const double e = 0.00277777777777778 * k[1][2] - 0.0299415204678363 * k[3][2] -
                     0.0291998936735779 * k[4][2] + 0.02 * k[5][2] + 0.0363636363636364 * k[6][2];
    err = std::fabs(e) + 1e-30;
    // An error of 1.6e-7 against 1e-8 gives s = 0.0625^0.25 = 0.5 and qq = 0.42: a 10 km step is
    // tried again with 4.2 km.
    const double s = err >= tol ? std::pow(std::fabs(tol / err), 0.25) : std::pow(std::fabs(tol / err), 0.2);
    double qq = 0.84 * s;
    if (qq < 0.1) qq = 0.1;
    if (qq > 10) qq = 10;
    step = qq * h;
    if (step < 0.05) step = 0.05;
    if (step > 10) step = 10;
  }
  for (int c = 0; c < m; ++c)
    y[c] = y[c] + h * (0.118518518518519 * k[1][c] + 0.518986354775828 * k[3][c] +
                       0.506131490342017 * k[4][c] - 0.18 * k[5][c] + 0.0363636363636364 * k[6][c]);
  tau = tau + h;
}

struct plain_points {
  std::vector<double> gp, pp, loss, x, h;
};

plain_points plain_trace(double hs, double e0, double f, double range_limit, const plain_grid& q) {
  plain_points out;
  const double D = DEG_PER_RAD;
  // Free-space loss over an effective distance d taken from the tube width, but no less than a
  // tenth of the group path, which bounds the loss from below where the tube closes. At 10 MHz and
  // d = 1000 km it is 112.4 dB.
  auto L = [&](double r, double th, double u, double tau, double a) {
    const double Dd = std::sqrt(std::fabs(r * std::sin(th) * std::sin(a) * (u / std::tan(a)) / std::cos(e0 / D)));
    const double d = 0.1 * tau > Dd ? 0.1 * tau : Dd;
    return -10 * std::log10((0.3 / (f * 12.566370614359172 * d)) * (0.3 / (f * 12.566370614359172 * d)));
  };
  auto add = [&](double gp, double pp, double l, double x, double h) {
    if (out.gp.size() >= 10000) return;
    out.gp.push_back(gp), out.pp.push_back(pp), out.loss.push_back(l), out.x.push_back(x), out.h.push_back(h);
  };
  const double top = (q.h0 - 10) + (q.nh - 2) * q.dh, f2 = f * f;
  double n0d, dn, d2n;
  plain_interpolate(0, hs, q, n0d, dn, d2n);
  const double n0 = std::sqrt(1 - PLASMA_CONSTANT * n0d / f2);
  double y[6] = {EARTH_RADIUS_KM + hs, n0 * std::sin(e0 / D), 0, 0, n0 * std::cos(e0 / D), 0}, yp[6];
  const int m = f >= 0 ? 6 : 3;
  add(0, 0, 0, 0, hs);
  double tau = 0, tau_last = 0, th_h = 0, tau_p = 0;
  for (int hop = 1; hop <= 10; ++hop) {
    double a_last = D * std::atan2(y[1], std::sqrt(std::fabs(1 - y[1] * y[1])));
    // The tiny positive Hp serves a hop whose first step already ends below ground: w is then
    // almost 0 and the contact falls on the hop's start.
    double step = 10, Hp = 1e-24, H;
    for (;;) {
      for (int c = 0; c < 6; ++c) yp[c] = y[c];
      tau_p = tau;
      plain_rkf45(tau, y, m, step, 1e-8, f2, q);
      H = y[0] - EARTH_RADIUS_KM;
      const double G = EARTH_RADIUS_KM * y[2];
      double n;
      plain_interpolate(G, H, q, n, dn, d2n);
      const double b = std::atan2(y[1], std::sqrt(std::fabs(1 - PLASMA_CONSTANT * n / f2 - y[1] * y[1])));
      // Subtracting the angle travelled since the last contact refers the direction to the
      // horizontal there, so a straight ray keeps a constant a despite the Earth's curvature.
      const double a = D * (th_h - y[2] + b);
      if (out.gp.size() < 10000 && (tau - tau_last > 40 || std::fabs(a - a_last) > 1) && H > 10) {
        add(tau, m == 6 ? y[5] : 0, m == 6 ? L(y[0], y[2], y[3], tau, std::fabs(a) / D) : 0, G, H);
        tau_last = tau;
        a_last = a;
      }
      if (H >= top || G >= range_limit) return out;
      if (H > 0) {
        Hp = H;
        continue;
      }
      break;
    }
    // Linear interpolation back to height zero: from 3 km to -1 km, w = 0.75.
    const double w = Hp / (Hp - H);
    for (int c = 0; c < m; ++c) y[c] = yp[c] + w * (y[c] - yp[c]);
    tau = tau_p + w * (tau - tau_p);
    th_h = y[2];
    const double a = std::fabs(std::atan(y[1] / std::sqrt(std::fabs(1 - y[1] * y[1]))));
    add(tau, m == 6 ? y[5] : 0, m == 6 ? L(y[0], y[2], y[3], tau, a) : 0, EARTH_RADIUS_KM * th_h, 0);
    if (m == 6) {
      // The reflected y[4] needs y[1] and y[3] from before the reflection, so their signs change
      // afterwards.
      y[4] = 2 * (1 - y[1] * y[1]) * y[3] / (y[0] * y[1]) - y[4];
      y[3] = -y[3];
    }
    y[1] = -y[1];
  }
  return out;
}

TEST(TraceRay, MatchesAPlainTranscriptionToTheBit) {
  constexpr double DH = 2.0, DR = 10.0;
  constexpr int NR = 200, NH = 300;
  plain_grid q{std::vector<double>(NH * NR), 0.0, DH, DR, NR, NH};
  // A horizontal gradient as well, so that the range stencil matters.
  for (int j = 0; j < NR; ++j)
    for (int i = 0; i < NH; ++i)
      q.fp[j * NH + i] = testing::chapman_frequency(i * DH, testing::DAYTIME) * (1.0 + 0.001 * j);
  const density_grid grid(q.fp, grid_geometry{0.0, DH, DR, NR, NH});
  const double launches[][3] = {{0.0, 15.0, 10.0}, {0.0, 30.0, 12.0}, {0.0, 5.0, 6.0},
                                {2.0, 45.0, -9.0}, {0.0, -3.0, 11.0}, {0.0, 80.0, 20.0}};
  for (const auto& l : launches) {
    const plain_points want = plain_trace(l[0], l[1], l[2], (NR - 1) * DR, q);
    const ray_points got = trace_ray(l[0], l[1], l[2], TRACE_TOLERANCE, (NR - 1) * DR, ANGLE_STEP, grid);
    SCOPED_TRACE(::testing::Message() << "launch " << l[0] << " km, " << l[1] << " deg, " << l[2] << " MHz");
    // The counts must agree before the arrays are compared. Equality is by ==, so a NaN would fail
    // even if both traces held it.
    ASSERT_EQ(static_cast<std::size_t>(got.point_count), want.gp.size());
    EXPECT_EQ(got.group_path, want.gp);
    EXPECT_EQ(got.phase_path, want.pp);
    EXPECT_EQ(got.loss, want.loss);
    EXPECT_EQ(got.ground_range, want.x);
    EXPECT_EQ(got.height, want.h);
  }
}

}  // namespace
}  // namespace pellac
