// Traces that must end: rays trapped in rough plasma, and the work bound of
// every fan and link ray.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fan.h"
#include "trace_ray.h"

namespace pellac {
namespace {

// A fixed generator, so the grid is the same with every standard library.
struct lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * 0x1p-53;
  }
};

// 42 x 29 rows of 0.5 km by columns of 100 km, 0-14 MHz at random with a
// fifth of the nodes empty: steep gradients that trap and scatter rays.
density_grid rough_grid(lcg& r) {
  constexpr std::int32_t nh = 42, nr = 29;
  std::vector<double> g(static_cast<std::size_t>(nh) * nr);
  for (double& v : g) v = r.next() < 0.8 ? 14.0 * r.next() : 0.0;
  return density_grid(std::move(g), grid_geometry{0.0, 0.5, 100.0, nr, nh});
}

TEST(TraceBounds, PreciseRaysThroughRoughPlasmaEnd) {
  // Each of these launches once ran without end: the tube variations of the
  // trapped ray overflowed, their NaN error rejected every step down to
  // 1e-6 km, and the ray crept on at that step. The ray's own error still
  // controls its steps, so it needs a few tens of thousands of them.
  lcg r{42};
  const density_grid grid = rough_grid(r);
  struct launch {
    double hs, e0, f;
  };
  const launch launches[] = {{5.3182974157590257, 28.402252770701654, 9.8287931954319969},
                             {5.474681288144037, 87.118710648865544, 6.4803042650191198},
                             {6.9894353603716635, 88.755858664252543, 4.6729592186535074}};
  for (const launch& l : launches) {
    SCOPED_TRACE(::testing::Message() << "hs " << l.hs << " e0 " << l.e0 << " f " << l.f);
    const std::vector<fan_ray> rays = trace_fan(l.hs, {l.e0}, {l.f}, grid);
    const fan_ray& ray = rays[0];
    EXPECT_NE(ray.ending, ray_ending::steps);
    EXPECT_LT(ray.points.steps, MAX_RAY_STEPS / 5);
    for (int k = 0; k < ray.points.point_count; ++k) {
      EXPECT_TRUE(std::isfinite(ray.points.height[k]));
      EXPECT_TRUE(std::isfinite(ray.points.group_path[k]));
    }
  }
}

TEST(TraceBounds, WorkBoundEndsTheRayWithItsPoints) {
  lcg r{42};
  const density_grid grid = rough_grid(r);
  for (stepping mode : {stepping::precise, stepping::prescribed}) {
    trace_settings s;
    s.h_s = 5.3182974157590257;
    s.e0 = 28.402252770701654;
    s.f = 9.8287931954319969;
    s.range_limit = 2800.0;
    s.mode = mode;
    if (mode == stepping::precise) s.band = find_ionosphere_band(grid);
    const traced_ray whole = trace_hops(s, grid);
    ASSERT_GT(whole.points.steps, 100);
    s.max_steps = 100;
    const traced_ray cut = trace_hops(s, grid);
    EXPECT_EQ(cut.ending, ray_ending::steps);
    EXPECT_EQ(cut.points.steps, 100);
    // What was recorded up to the bound is the whole ray's beginning.
    ASSERT_GE(cut.points.point_count, 1);
    for (int k = 0; k < cut.points.point_count; ++k)
      EXPECT_EQ(cut.points.group_path[k], whole.points.group_path[k]);
    EXPECT_STREQ(ending_name(cut.ending), "steps");
  }
}

}  // namespace
}  // namespace pellac
