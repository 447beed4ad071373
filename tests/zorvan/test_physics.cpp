// The marched field over a smooth sea against closed-form fields: the two
// rays in the line of sight, smooth-Earth diffraction beyond the horizon;
// its independence of the output grid and the smoothness of the starting
// profile.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "driver.h"
#include "march.h"
#include "march_fixtures.h"
#include "point_loss.h"
#include "sea_references.h"

namespace zorvan {
namespace {

using testing::EFFECTIVE_RADIUS;

// Smooth sea (4 S/m, permittivity 70), 0.118 M-units per metre, no duct.
inputs sea(double ht, int polarisation, double f, double max_range, double max_height, int nr,
           int nc) {
  inputs in = testing::sea_path(ht, f, 0, max_range, max_height, nr, nc);
  in.polarisation = polarisation;
  return in;
}

// The march as the driver sizes it, on range planes range_step apart when
// given, with the loss of each plane and output height against the
// driver's reference.
struct marched_sea {
  inputs in;
  environment env;
  march_output out;
  complex reference;

  explicit marched_sea(const inputs& i, double range_step = 0) : in(i), env(build_environment(i)) {
    const march_sizes sizes = size_march(in, env);
    march_settings s = settings_for(in, sizes);
    if (range_step > 0) {
      s.range_step = range_step;
      s.plane_capacity = static_cast<int>(in.max_range / range_step) + 3;
    }
    march_field(s, env, out);
    const point_context ctx(in.tx_height, in.frequency_mhz, in.polarisation, sizes.height_step, env);
    reference = ctx.reference;
  }
  double range(int plane) const { return out.plane_ranges[static_cast<std::size_t>(plane - 1)]; }
  double height(int q) const { return (q - 1) * in.max_height / (in.height_count - 1); }
  double loss(int plane, int q) const { return loss_of(out.field(plane, q), reference); }
};

// Largest deviation over a set of points, and where it occurred.
struct worst_point {
  double value = 0, x = 0, z = 0;
  int count = 0;
  void add(double diff, double at_x, double at_z) {
    ++count;
    if (std::fabs(diff) > std::fabs(value)) value = diff, x = at_x, z = at_z;
  }
};
std::ostream& operator<<(std::ostream& o, const worst_point& w) {
  return o << w.count << " points, worst " << w.value << " dB at x " << w.x << " m, z " << w.z << " m";
}

struct sea_case {
  double f, ht;
  int polarisation;
};

const char* name_of(int polarisation) { return polarisation == 2 ? "V" : "H"; }

// Bounds of the deviations from two rays at the lobes: about twice the
// largest found horizontally (0.19 to 0.27 dB), 1.5 times vertically (0.96
// to 1.32 dB).
double lobe_bound(int polarisation) { return polarisation == 2 ? 2.0 : 0.5; }

// In the line of sight the field at the planes follows the direct ray plus
// the sea-reflected ray over the effective Earth, away from the nulls of the
// interference.
TEST(SeaPhysics, LineOfSightFollowsTwoRays) {
  const std::vector<sea_case> cases = {{10000, 10, 1}, {10000, 10, 2}, {3000, 20, 1}, {3000, 20, 2}};
  for (const sea_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.f << " MHz, " << c.ht << " m, " << name_of(c.polarisation));
    const marched_sea m(sea(c.ht, c.polarisation, c.f, 2500, 30, 5, 7), 25);
    const testing::two_ray_pattern rays{c.ht, 300 / c.f, EFFECTIVE_RADIUS,
                                        testing::ground_permittivity(70, 4, c.f), c.polarisation == 2};
    worst_point worst;
    for (int i = 1; i <= m.out.plane_count; ++i) {
      const double x = m.range(i);
      if (x < 800) continue;
      for (int q = 2; q <= m.in.height_count; ++q) {
        const double z = m.height(q);
        if (!rays.constructive(x, z)) continue;
        worst.add(m.loss(i, q) - rays.loss(x, z), x, z);
      }
    }
    EXPECT_LE(std::fabs(worst.value), lobe_bound(c.polarisation)) << worst;
    EXPECT_GT(worst.count, 20);
  }
}

// Largest deviation from the two rays over the lobe points of an output
// grid beyond 1 km, loss(j, q) giving the loss at row j and column q.
template <class Loss>
worst_point lobe_deviation(const inputs& in, Loss loss) {
  const testing::two_ray_pattern rays{in.tx_height, 300 / in.frequency_mhz, EFFECTIVE_RADIUS,
                                      testing::ground_permittivity(70, 4, in.frequency_mhz),
                                      in.polarisation == 2};
  worst_point worst;
  for (int j = 1; j <= in.range_count; ++j) {
    const double x = (j - 1) * (in.max_range / (in.range_count - 1));
    if (x < 1000) continue;
    for (int q = 2; q <= in.height_count; ++q) {
      const double z = (q - 1) * (in.max_height / (in.height_count - 1));
      if (rays.constructive(x, z)) worst.add(loss(j, q) - rays.loss(x, z), x, z);
    }
  }
  return worst;
}

// The same at every lobe point of the output grid, whether its row falls on
// a plane or between two: rows 50 m apart over planes 66.7 m apart, from 1
// to 6 km, at 1 to 10 GHz and antennas of 10 to 30 m. An interference
// pattern that turns by more than pi from plane to plane cannot be
// interpolated between them (up to 22 dB off); each row is solved.
TEST(SeaPhysics, EveryLobePointOfTheGridFollowsTwoRays) {
  for (const double f : {1000.0, 3000.0, 10000.0}) {
    for (const double ht : {10.0, 20.0, 30.0}) {
      for (const int polarisation : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << f << " MHz, " << ht << " m, " << name_of(polarisation));
        const marched_sea m(sea(ht, polarisation, f, 6000, 40, 121, 21), 66.7);
        const point_context ctx(ht, f, polarisation, size_march(m.in, m.env).height_step, m.env);
        const double dz_out = m.in.max_height / (m.in.height_count - 1);
        int solved = 0;
        const worst_point worst = lobe_deviation(m.in, [&](int j, int q) {
          const bool row = m.out.row_solved[static_cast<std::size_t>(j - 1)] != 0;
          solved += row;
          const double x = (j - 1) * (m.in.max_range / (m.in.range_count - 1));
          const complex field = m.out.row_field(j, q);
          return point_loss(x, m.height(q), m.out.field, m.out.plane_ranges, m.out.plane_count, dz_out,
                            ctx, row ? &field : nullptr)
              .loss;
        });
        EXPECT_LE(std::fabs(worst.value), lobe_bound(polarisation)) << worst;
        EXPECT_GT(worst.count, 900);
        EXPECT_GT(solved, worst.count / 2);  // most rows lie between planes
      }
    }
  }
}

// The loss grid itself, as the driver sizes the march (planes 16 m apart).
TEST(SeaPhysics, LossGridFollowsTwoRaysAtEveryLobePoint) {
  for (const int polarisation : {1, 2}) {
    SCOPED_TRACE(name_of(polarisation));
    const inputs in = sea(20, polarisation, 10000, 6000, 40, 121, 21);
    const environment env = build_environment(in);
    const std::vector<double> grid = loss_grid_driver(in, env, {}, 4);
    const worst_point worst = lobe_deviation(in, [&](int j, int q) {
      return grid[static_cast<std::size_t>(q - 1) * static_cast<std::size_t>(in.range_count) +
                  static_cast<std::size_t>(j - 1)];
    });
    EXPECT_LE(std::fabs(worst.value), lobe_bound(polarisation)) << worst;
    EXPECT_GT(worst.count, 900);
  }
}

// Beyond the horizon the field follows smooth-Earth diffraction (the
// first-term formula of ITU-R P.526) within 2 dB (0.94 dB found) wherever
// the loss is below 220 dB: no floor from the starting profile carried into
// the shadow.
TEST(SeaPhysics, BeyondTheHorizonFollowsSmoothEarthDiffraction) {
  for (const double f : {1000.0, 3000.0}) {
    for (const double ht : {10.0, 30.0}) {
      for (const int polarisation : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << f << " MHz, " << ht << " m, " << name_of(polarisation));
        const marched_sea m(sea(ht, polarisation, f, 70000, 30, 5, 4), 500);
        const testing::smooth_earth_diffraction ref{f, 4, 70, EFFECTIVE_RADIUS, polarisation == 2};
        worst_point worst;
        for (int q = 2; q <= m.in.height_count; ++q) {
          const double z = m.height(q);
          const double horizon = std::sqrt(2 * EFFECTIVE_RADIUS * ht) + std::sqrt(2 * EFFECTIVE_RADIUS * z);
          for (int i = 1; i <= m.out.plane_count; ++i) {
            const double x = m.range(i);
            const double expected = ref.loss(x, ht, z);
            if (x < 1.15 * horizon || expected >= 220) continue;
            worst.add(m.loss(i, q) - expected, x, z);
          }
        }
        EXPECT_LE(std::fabs(worst.value), 2.0) << worst;
        EXPECT_GT(worst.count, 20);
      }
    }
  }
}

// The loss at given points does not depend on how high the output grid
// reaches (which sets the domain of the march): within 0.2 dB at the heights
// and planes both grids share, beyond the horizon and, away from the nulls
// of the interference, in the line of sight.
TEST(SeaPhysics, LossIndependentOfTheOutputGrid) {
  for (const int polarisation : {1, 2}) {
    SCOPED_TRACE(name_of(polarisation));
    const testing::two_ray_pattern rays{10, 0.1, EFFECTIVE_RADIUS, testing::ground_permittivity(70, 4, 3000),
                                        polarisation == 2};
    const marched_sea low(sea(10, polarisation, 3000, 60000, 30, 5, 7), 500);
    const marched_sea high(sea(10, polarisation, 3000, 60000, 120, 5, 25), 500);
    ASSERT_EQ(low.out.plane_count, high.out.plane_count);
    worst_point worst;
    for (int i = 1; i <= low.out.plane_count; ++i) {
      ASSERT_EQ(low.range(i), high.range(i));
      const double x = low.range(i);
      if (x < 2000) continue;
      for (int q = 2; q <= low.in.height_count; ++q) {
        const double z = low.height(q);
        ASSERT_EQ(z, high.height(q));
        const double a = low.loss(i, q), b = high.loss(i, q);
        const double horizon = std::sqrt(2 * EFFECTIVE_RADIUS * 10) + std::sqrt(2 * EFFECTIVE_RADIUS * z);
        if (a >= 220 || (x < horizon && !rays.constructive(x, z))) continue;
        worst.add(a - b, x, z);
      }
    }
    EXPECT_LE(std::fabs(worst.value), 0.2) << worst;
    EXPECT_GT(worst.count, 100);
  }
}

// The reflected ray of the starting profile is smooth in height: the
// reflection point is found to the rounding of the path length, so the
// phase carries no noise from one sample to the next (fourth differences
// below 1e-5 rad, 4.4e-6 found, where a search stopped at a fraction of a
// wavelength leaves tenths of a radian).
TEST(SeaPhysics, StartingProfileReflectedPhaseIsSmooth) {
  for (const int polarisation : {1, 2}) {
    SCOPED_TRACE(name_of(polarisation));
    const inputs in = sea(10, polarisation, 10000, 80000, 60, 5, 13);
    const environment env = build_environment(in);
    two_ray_workspace ws;
    const double dz = 0.015;  // lambda / 2, as the march samples it
    std::vector<double> step;  // phase increments between samples
    complex last;
    for (int j = 1; j <= 3000; ++j) {
      const double z = (j - 0.5) * dz;
      const complex r = two_ray_field(10, 0, z, 2000, 10000, polarisation, env, ws).reflected;
      if (j > 1) step.push_back(std::arg(r / last));
      last = r;
    }
    double worst = 0;
    for (std::size_t j = 3; j < step.size(); ++j)
      worst = std::max(worst, std::fabs(step[j] - 3 * step[j - 1] + 3 * step[j - 2] - step[j - 3]));
    EXPECT_LT(worst, 1e-5);
  }
}

}  // namespace
}  // namespace zorvan
