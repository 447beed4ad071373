// Rays against exact results: a straight line and the free-space loss with no
// plasma; over a spherical Earth under a horizontally uniform Chapman layer
// the ray integrals that follow from Bouguer's invariant n r cos(e) = R cos(e0).
// The errors found are printed; they are the accuracy the README quotes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "constants.h"
#include "fan.h"
#include "layer_grid.h"
#include "trace_ray.h"

namespace pellac {
namespace {

constexpr double DH = 2.0, DR = 10.0;  // the steps plasma grids are usually made with
constexpr std::int32_t NR = 400, NH = 300;
constexpr double RANGE_LIMIT = (NR - 1) * DR;
constexpr double PI = 3.14159265358979323846;

const std::vector<testing::chapman_layer> F_LAYER = {{8.0, 280.0, 50.0}};
// Relative error allowed in ground range, group and phase path, about twice
// the largest found (3.5e-4, 2.2e-4 and 1.9e-4 from the cubic interpolation
// of a 2 km grid, falling as dh^2), and in the loss at the landing (0.049 dB).
struct hop_bounds {
  double range, group, phase;
};
constexpr hop_bounds HOP_BOUND = {7e-4, 4.5e-4, 4e-4};
constexpr double LANDING_LOSS_BOUND = 0.1;  // dB

ray_points trace(const density_grid& grid, double e0, double f) {
  return trace_ray(0.0, e0, f, TRACE_TOLERANCE, RANGE_LIMIT, ANGLE_STEP, grid);
}

double free_space_loss_db(double d_km, double f_mhz) {
  return 20.0 * std::log10(FOUR_PI * d_km * f_mhz / WAVELENGTH_FACTOR_KM_MHZ);
}

// Ground range, group path and phase path (km) of the first hop of a ray
// launched from the ground at e0 (degrees) with f (MHz) through the exact
// layer: twice the integrals from the ground to the turning point r_t, where
// n(r_t) r_t = c = R cos(e0),
//   D = 2 R int c / (r q) dr,  P' = 2 int r / q dr,  P = 2 int n^2 r / q dr,
// q = sqrt(n^2 r^2 - c^2). With r = r_t - u^2 the integrands are smooth in u.
struct hop {
  double range, group, phase;
};

hop exact_hop(double e0, double f) {
  const double R = EARTH_RADIUS_KM;
  const double c = R * std::cos(e0 * PI / 180.0);
  const auto n2 = [&](double r) {
    const double fp = testing::chapman_frequency(r - R, F_LAYER);
    return 1.0 - fp * fp / (f * f);
  };
  const auto g = [&](double r) { return n2(r) * r * r - c * c; };
  // First sign change of g going up, then bisection to the last bit.
  double lo = R, hi = R;
  while (g(hi) > 0.0) {
    lo = hi;
    hi += 0.25;
    if (hi > R + 1000.0) return {NAN, NAN, NAN};  // through the layer
  }
  for (int i = 0; i < 200 && hi - lo > 0.0; ++i) {
    const double mid = 0.5 * (lo + hi);
    (g(mid) > 0.0 ? lo : hi) = mid;
  }
  const double rt = lo;
  const double umax = std::sqrt(rt - R);
  // Composite 5-point Gauss-Legendre in u.
  const double x5[] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                       0.9061798459386640};
  const double w5[] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                       0.4786286704993665, 0.2369268850561891};
  const int panels = 4000;
  hop sum{0.0, 0.0, 0.0};
  for (int p = 0; p < panels; ++p) {
    const double a = umax * p / panels, b = umax * (p + 1) / panels;
    for (int k = 0; k < 5; ++k) {
      const double u = 0.5 * (a + b) + 0.5 * (b - a) * x5[k];
      const double r = rt - u * u;
      const double w = 0.5 * (b - a) * w5[k] * 2.0 * u / std::sqrt(g(r));  // dr = 2u du
      sum.range += w * c / r;
      sum.group += w * r;
      sum.phase += w * n2(r) * r;
    }
  }
  return {2.0 * R * sum.range, 2.0 * sum.group, 2.0 * sum.phase};
}

int first_contact(const ray_points& ray) {
  for (int k = 1; k < ray.point_count; ++k)
    if (ray.height[k] == 0.0) return k;
  return -1;
}

TEST(ExactRays, FreeSpaceLossIsThatOfTheStraightLine) {
  // In flight the ray-tube width is projected with the direction taken from
  // the horizontal of the hop's start, a = e0, not from the local one,
  // a + theta: the loss exceeds the free-space loss by exactly
  // 10 log10(cos a / cos(a + theta)), which grows with the height.
  const density_grid grid = testing::uniform_grid(0.0, DH, DR, NR, NH);
  double worst = 0.0, worst_at = 0.0, worst_projected = 0.0;
  for (const double e0 : {2.0, 20.0, 70.0}) {
    const ray_points ray = trace(grid, e0, 10.0);
    ASSERT_GT(ray.point_count, 5);
    const double a = e0 * PI / 180.0;
    for (int k = 1; k < ray.point_count; ++k) {
      const double theta = ray.ground_range[k] / EARTH_RADIUS_KM;
      const double excess = ray.loss[k] - free_space_loss_db(ray.group_path[k], 10.0);
      worst_projected = std::max(worst_projected,
                                 std::fabs(excess - 10.0 * std::log10(std::cos(a) / std::cos(a + theta))));
      if (std::fabs(excess) > worst) {
        worst = std::fabs(excess);
        worst_at = ray.height[k];
      }
    }
  }
  std::printf("free space: loss at most %.2f dB above 20 log10(4 pi d / lambda) (at %.0f km height); "
              "within %.1e dB of it with the projection term\n", worst, worst_at, worst_projected);
  EXPECT_LT(worst_projected, 1e-6);
  EXPECT_LT(worst, 0.5);
}

TEST(ExactRays, ChapmanLayerHopMatchesTheRayIntegrals) {
  const density_grid grid = testing::layered_grid(F_LAYER, DH, DR, NR, NH);
  struct launch {
    double e0, f;
  };
  // Low and high rays, well below the layer's penetration and away from the
  // skip distance, where the hop is most sensitive to the elevation.
  const launch launches[] = {{5.0, 10.0}, {15.0, 10.0}, {30.0, 10.0}, {20.0, 16.0}, {45.0, 6.0}, {70.0, 7.0}};
  double worst_range = 0.0, worst_group = 0.0, worst_phase = 0.0, worst_loss = 0.0;
  for (const launch& l : launches) {
    const ray_points ray = trace(grid, l.e0, l.f);
    const int k = first_contact(ray);
    ASSERT_GT(k, 0) << l.e0 << " deg, " << l.f << " MHz: no landing";
    const hop exact = exact_hop(l.e0, l.f);
    ASSERT_TRUE(std::isfinite(exact.range));
    const double dr = std::fabs(ray.ground_range[k] - exact.range) / exact.range;
    const double dg = std::fabs(ray.group_path[k] - exact.group) / exact.group;
    const double dp = std::fabs(ray.phase_path[k] - exact.phase) / exact.phase;
    // Spreading on landing, from the focusing of neighbouring rays:
    // d^2 = R sin(D / R) |dD/de0| sin(e_arrival) / cos(e0), e_arrival = e0.
    const double de = 1e-3;
    const double slope = (exact_hop(l.e0 + de, l.f).range - exact_hop(l.e0 - de, l.f).range) /
                         (2.0 * de * PI / 180.0);
    const double e = l.e0 * PI / 180.0;
    const double d = std::sqrt(EARTH_RADIUS_KM * std::sin(exact.range / EARTH_RADIUS_KM) *
                               std::fabs(slope) * std::tan(e));
    const double dl = std::fabs(ray.loss[k] - free_space_loss_db(d, l.f));
    std::printf("%4.0f deg %4.0f MHz: range %8.2f km (exact %8.2f), group %8.2f (%8.2f), "
                "phase %8.2f (%8.2f), loss %6.2f dB (%6.2f)\n",
                l.e0, l.f, ray.ground_range[k], exact.range, ray.group_path[k], exact.group,
                ray.phase_path[k], exact.phase, ray.loss[k], free_space_loss_db(d, l.f));
    worst_range = std::max(worst_range, dr);
    worst_group = std::max(worst_group, dg);
    worst_phase = std::max(worst_phase, dp);
    worst_loss = std::max(worst_loss, dl);
  }
  std::printf("Chapman layer: relative error at most %.1e in ground range, %.1e in group path, "
              "%.1e in phase path; loss within %.3f dB\n",
              worst_range, worst_group, worst_phase, worst_loss);
  EXPECT_LT(worst_range, HOP_BOUND.range);
  EXPECT_LT(worst_group, HOP_BOUND.group);
  EXPECT_LT(worst_phase, HOP_BOUND.phase);
  EXPECT_LT(worst_loss, LANDING_LOSS_BOUND);

  // The same launches as a fan with the precise stepping.
  std::vector<double> elevations, frequencies;
  for (const launch& l : launches) {
    elevations.push_back(l.e0);
    frequencies.push_back(l.f);
  }
  fan_options o;
  o.mode = stepping::precise;
  o.threads = 2;
  o.max_hops = 1;
  o.points = false;
  const std::vector<fan_ray> fan = trace_fan(0.0, elevations, frequencies, grid, o);
  double precise_range = 0.0, precise_group = 0.0, precise_phase = 0.0;
  for (std::size_t i = 0; i < fan.size(); ++i) {
    ASSERT_EQ(fan[i].hops.size(), 1u) << elevations[i] << " deg, " << frequencies[i] << " MHz";
    const hop exact = exact_hop(elevations[i], frequencies[i]);
    const hop_record& h = fan[i].hops[0];
    precise_range = std::max(precise_range, std::fabs(h.ground_range - exact.range) / exact.range);
    precise_group = std::max(precise_group, std::fabs(h.group_path - exact.group) / exact.group);
    precise_phase = std::max(precise_phase, std::fabs(h.phase_path - exact.phase) / exact.phase);
  }
  std::printf("Chapman layer, precise stepping: relative error at most %.1e in ground range, "
              "%.1e in group path, %.1e in phase path\n",
              precise_range, precise_group, precise_phase);
  EXPECT_LT(precise_range, HOP_BOUND.range);
  EXPECT_LT(precise_group, HOP_BOUND.group);
  EXPECT_LT(precise_phase, HOP_BOUND.phase);
}

}  // namespace
}  // namespace pellac
