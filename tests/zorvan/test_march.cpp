#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <complex>
#include <new>
#include <vector>

#include "march.h"
#include "march_fixtures.h"

namespace zorvan {
namespace {

using testing::problem;
using testing::terrain_point;

march_settings settings(double max_range, double range_step, int capacity) {
  march_settings s;
  s.frequency_mhz = 300;
  s.tx_height = 20;
  s.polarisation = 1;
  s.max_range = max_range;
  s.range_step = range_step;
  s.height_step = 10;
  s.plane_capacity = capacity;
  s.domain_top = 500;
  s.output_height_step = 1;
  s.output_heights = 11;
  return s;
}

std::vector<double> regular(double step, int count, std::vector<double> tail = {}) {
  std::vector<double> r;
  for (int i = 1; i <= count; ++i) r.push_back(i * step);
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

std::vector<double> planes_of(const std::vector<terrain_point>& terrain, double max_range,
                              double step, int capacity) {
  const environment env = build_environment(
      problem(20, 1, 300, terrain, 0.01, 15, 0, {0, 1000}, {330, 448}, max_range, 10, 2, 11));
  return plan_planes(settings(max_range, step, capacity), env).ranges;
}

std::vector<double> with_peak_plane() {
  std::vector<double> r = regular(300, 10);
  r[3] = 1250;  // the peak replaces the regular plane within a quarter step of it
  return r;
}

struct plane_case {
  const char* name;
  std::vector<terrain_point> terrain;
  double max_range;
  int capacity;
  std::vector<double> expected;
};

TEST(MarchPlanes, ListFromTerrain) {
  const std::vector<plane_case> cases = {
      {"flat, terrain beyond max_range: regular planes, max_range last",
       {{0, 0}, {10000, 0}}, 5000, 100, regular(300, 16, {5000})},
      {"peak within a quarter step beyond a regular plane",
       {{0, 0}, {1250, 50}, {2500, 0}, {4000, 0}}, 3000, 100, with_peak_plane()},
      {"two extrema 5 mm apart collapse into one plane",
       {{0, 0}, {1250, 50}, {1250.005, -50}, {2500, 0}, {4000, 0}}, 3000, 100, with_peak_plane()},
      {"a list reaching the capacity ends at max_range",
       {{0, 0}, {10000, 0}}, 5000, 10, regular(300, 8, {5000})},
      {"the last plane exactly at the capacity is truncated too",
       {{0, 0}, {10000, 0}}, 5000, 17, regular(300, 15, {5000})},
  };
  for (const plane_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> got = planes_of(c.terrain, c.max_range, 300, c.capacity);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.expected[i]) << i;
  }
  EXPECT_EQ(planes_of({{0, 0}, {10000, 0}}, 5000, 300, 18).size(), 17u);
}

// A tiny step would need far more planes than the capacity: the list stops
// at the capacity instead of growing with the step count.
TEST(MarchPlanes, CapacityBoundsTheListForAnyStep) {
  const std::vector<double> got = planes_of({{0, 0}, {10000, 0}}, 5000, 1e-9, 50);
  ASSERT_EQ(got.size(), 49u);
  EXPECT_EQ(got.back(), 5000.0);
  EXPECT_THROW(planes_of({{0, 0}, {10000, 0}}, 5000, 300, 1), std::invalid_argument);
}

// Over smooth flat ground the weight is the plane-wave reflection
// coefficient at the grazing angle of the image ray, (sin g - q) / (sin g + q);
// roughness only lowers its magnitude. The smooth-ground factor is the sum of
// the two single-precision weights, 1.0000000093132257.
TEST(MarchGround, ReflectionWeightOfFlatGround) {
  const double k = TWO_PI / 0.3;
  const complex q(0.02, -0.015);
  for (const double h : {0.5, 5.0, 50.0}) {
    SCOPED_TRACE(h);
    const double D = 20.0;
    const double t = D * h / (h + h + 0.25);
    const double sg = h / std::sqrt(h * h + t * t);
    const complex smooth = ground_reflection_weight(h, h + 0.25, D, 0.0, 1.0, 0.0, 0.0, q, k);
    const double rho = 0.9900000095367432 + 0.009999999776482582;
    EXPECT_NEAR(std::abs(smooth - rho * (sg - q) / (sg + q)), 0.0, 1e-12);
    const complex rough = ground_reflection_weight(h, h + 0.25, D, 0.0, 1.0, 0.0, 0.3, q, k);
    EXPECT_LT(std::abs(rough), std::abs(smooth));
    EXPECT_NEAR(std::arg(rough / smooth), 0.0, 1e-12);
  }
}

// The weights of a run of samples are those of the sample formula bit for
// bit, over grounds that take each road of the run: level and tilted,
// smooth (x = 0), slightly rough (x <= 3.75) and rough, a quotient the
// library must rescale (real, tiny and huge impedances), a NaN impedance,
// runs shorter and longer than a block. A NaN is matched by a NaN: the
// sign of a NaN result is not fixed by the arithmetic (it follows the
// order of the operands, which the compiler may swap).
TEST(MarchGround, WeightsOfARunAreThoseOfEachSample) {
  const double k = TWO_PI / 0.3;
  const double dz = 0.125;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<complex> impedances{{0.02, -0.015}, {45.0, 30.0}, {0.3, 0.0}, {1e-300, 1e-301},
                                        {1e300, -1e299}, {0.01, 2.0}, {-0.5, 1e-310}, {nan, 0.0}};
  auto bits = [](double v) { return v != v ? std::uint64_t{0x7ff8000000000000} : std::bit_cast<std::uint64_t>(v); };
  for (const double slope : {0.0, 0.25, -0.4, 3.0})
    for (const double roughness : {0.0, 0.002, 0.8})
      for (const complex q : impedances) {
        SCOPED_TRACE(::testing::Message() << slope << " " << roughness << " " << q);
        const double a = std::atan(slope);
        const reflecting_ground g{66.7, slope, std::sin(a), std::cos(a), roughness, q};
        for (const auto& [first, count] : {std::pair<std::size_t, std::size_t>{1, 300}, {517, 37}}) {
          std::vector<complex> w(count);
          ground_reflection_weights(g, dz, k, first, count, w.data());
          for (std::size_t j = 0; j < count; ++j) {
            const double h = (static_cast<double>(first + j) - 0.5) * dz;
            const complex one = ground_reflection_weight(h, h + 0.5 * dz, g.D, g.slope_sin, g.slope_cos,
                                                         slope, roughness, q, k);
            ASSERT_EQ(bits(w[j].real()), bits(one.real())) << first + j;
            ASSERT_EQ(bits(w[j].imag()), bits(one.imag())) << first + j;
          }
        }
      }
}

// The spacing never exceeds half a wavelength, even where the paraxial
// bound of a long step over a low antenna asks for more (10 GHz, 10 m).
TEST(MarchGrid, SpacingResolvesHalfAWavelength) {
  const double lambda = 0.03;
  const vertical_grid g = vertical_sampling(100.0, lambda, 10, 100, 10);
  EXPECT_EQ(g.samples, static_cast<std::size_t>(std::trunc(100.0 / (lambda / 2.0))) + 1);
  EXPECT_LE(g.spacing, lambda / 2.0 * (1 + 1e-3));
}

// Above the ray region the blend hands the ray field back to the marched
// one over a raised cosine of one blend width, and an absorbing layer damps
// the field by exp(-0.003 r^2 S), r the depth into the layer as a share of
// it and S the range step; the marched field below the ray-zone limit and
// the whole first plane carry no ray field.
TEST(MarchBlend, RayRegionHandOverAndAbsorbingLayer) {
  const environment env = build_environment(
      problem(20, 1, 3000, {{0, 0}, {20000, 0}}, 4, 70, 0, {0, 1000}, {330, 448}, 20000, 10, 2, 2));
  vertical_grid g;
  g.samples = 400;
  g.spacing = 0.25;
  g.domain_height = 399 * 0.25;
  const double top = 0.75 * g.domain_height;
  const double xi = 1000, S = 250;
  const ray_zone zone = ray_zone_at(xi, 20, 0, 1, 0.1, top, S);
  ASSERT_LT(zone.limit + zone.blend_width, top);  // every region on this grid
  ASSERT_LT(top + zone.blend_width, g.domain_height);
  const antenna_rays rays{20, 3000, 1, &env};
  const std::vector<complex> marched(g.samples, complex(0.5, -0.25));
  two_ray_workspace ws;
  for (const bool first : {false, true}) {
    SCOPED_TRACE(first ? "first plane" : "later plane");
    std::vector<complex> next(g.samples);
    blend_and_mask(next, marched, first, xi, zone, g, rays, ws);
    for (std::size_t j = 1; j <= g.samples; ++j) {
      const double z = static_cast<double>(j - 1) * g.spacing;
      const complex ray = antenna_field(20, xi, z, 3000, 1, env, ws);
      const double damping = z > top ? std::exp(-0.003 * std::pow((z - top) / (g.domain_height - top), 2.0) * S) : 1.0;
      const complex got = next[j - 1];
      if (first || z < zone.limit || z >= top + zone.blend_width) {
        EXPECT_EQ(got, marched[j - 1] * damping) << z;
      } else if (z >= zone.limit + zone.blend_width && z <= top) {
        EXPECT_EQ(got, ray) << z;
      } else if (z > top) {  // between the ray field and the marched one
        const double u = 0.5 * std::cos(M_PI * (z - top) / zone.blend_width) + 0.5;
        EXPECT_NEAR(std::abs(got - damping * (u * ray + (1 - u) * marched[j - 1])), 0.0,
                    1e-12 * std::abs(marched[0])) << z;
      }
    }
    // The layer damps its top by exp(-0.75) over a step of 250 m.
    EXPECT_NEAR(std::abs(next[g.samples - 1]) / std::abs(marched[0]), std::exp(-0.75), 1e-12);
    // The damping kept for repeated steps gives the same bits.
    std::vector<double> damping;
    layer_damping(g, top, S, damping);
    ray_zone kept = zone;
    kept.damping = damping.data();
    std::vector<complex> cached(g.samples);
    blend_and_mask(cached, marched, first, xi, kept, g, rays, ws);
    EXPECT_EQ(cached, next);
  }
}

TEST(MarchGrid, SamplingSizes) {
  for (const double top : {100.0, 1000.0, 2047.5 * 0.15}) {
    const vertical_grid g = vertical_sampling(top, 0.3, 10, 16, 30);
    EXPECT_GE(g.fft_size, 2 * g.samples) << top;
    EXPECT_LT(g.fft_size, 4 * g.samples + 4) << top;
    EXPECT_DOUBLE_EQ(g.spacing * static_cast<double>(g.samples - 1), top);
  }
  // Heights that would need more samples than can be held are out of memory,
  // before anything is allocated.
  EXPECT_THROW(vertical_sampling(1e12, 0.3, 10, 16, 30), std::bad_alloc);
  EXPECT_THROW(vertical_sampling(INFINITY, 0.3, 10, 16, 30), std::bad_alloc);
}

}  // namespace
}  // namespace zorvan
