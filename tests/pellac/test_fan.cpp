/*
 * Exercises trace_fan, which turns lists of elevations and frequencies into one fan_ray per
 * launch, holding the trace points, hop records and the reason the ray ended. The prescribed mode
 * is held to single-ray trace_ray, while the precise mode is held to closed forms: straight lines
 * in free space and the quasi-parabolic layer. Comparisons between two runs of the code use exact
 * equality, since options such as thread count or hop limit must not change the arithmetic;
 * comparisons with closed forms use tolerances. Bad input must surface as std::invalid_argument
 * and a stop request as radioprop::interrupted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "constants.h"
#include "fan.h"
#include "layer_grid.h"
#include "ray_compare.h"
#include "qp_layer.h"
#include "trace_ray.h"

namespace pellac {
namespace {

// With NH rows 2 km apart and NR columns 10 km apart, the nodes span 598 km in height and 1990 km
// in range.
constexpr double DH = 2.0, DR = 10.0;
constexpr std::int32_t NR = 200, NH = 300;

// Options not set here keep their defaults. The default of two threads makes tests that don't
// choose a count request more than one.
fan_options with(stepping mode, unsigned threads = 2) {
  fan_options o;
  o.mode = mode;
  o.threads = threads;
  return o;
}

using testing::expect_same_points;

TEST(Fan, PrescribedRaysArePellacsToTheBit) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  // Low and high rays, several hops, penetration, a start aloft, downward launches.
  const std::vector<double> elev = {1.0, 5.0, 15.0, 30.0, 45.0, 60.0, -10.0, 89.0, 12.5};
  // Paired with elev by index, so both lists need the same length: 5 degrees goes with 4 MHz, 89
  // degrees with 3 MHz.
  const std::vector<double> f = {10.0, 4.0, 10.0, 12.0, 9.0, 6.0, 10.0, 3.0, 25.0};
  for (double hs : {0.0, 3.0}) {
    std::vector<double> e = elev;
    if (hs == 0.0) e[6] = 0.0;  // downward launches only from aloft
    const std::vector<fan_ray> rays = trace_fan(hs, e, f, grid, with(stepping::prescribed));
    for (std::size_t i = 0; i < elev.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "hs " << hs << " elev " << e[i] << " f " << f[i]);
      // The range limit is the last grid column, 199 * 10 = 1990 km.
      const ray_points ref =
          trace_ray(hs, e[i], f[i], TRACE_TOLERANCE, (NR - 1) * DR, ANGLE_STEP, grid);
      expect_same_points(rays[i].points, ref);
      // Each hop record is the ground point of the trace.
      std::vector<int> ground;
      // Starts at 1 because a launch from hs = 0 has height 0 at point 0, which is no hop. The
      // exact comparison relies on landings being stored as exactly 0.
      for (int k = 1; k < ref.point_count; ++k)
        if (ref.height[k] == 0.0) ground.push_back(k);
      ASSERT_EQ(rays[i].hops.size(), ground.size());
      for (std::size_t h = 0; h < ground.size(); ++h) {
        EXPECT_EQ(rays[i].hops[h].ground_range, ref.ground_range[ground[h]]);
        EXPECT_EQ(rays[i].hops[h].group_path, ref.group_path[ground[h]]);
        EXPECT_EQ(rays[i].hops[h].loss, ref.loss[ground[h]]);
        // The hop's points run from the previous ground point, or the start for the first hop, up
        // to but not including its own ground point.
        const int from = h == 0 ? 0 : ground[h - 1];
        const double highest = *std::max_element(ref.height.begin() + from, ref.height.begin() + ground[h]);
        EXPECT_GE(rays[i].hops[h].apex_height, highest);
      }
      // Checks both directions: a ray with fewer than MAX_HOPS landings must report some other
      // ending.
      EXPECT_EQ(rays[i].ending == ray_ending::hops, ground.size() == MAX_HOPS);
    }
  }
}

TEST(Fan, ResultsDoNotDependOnTheThreadCount) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  std::vector<double> elev;
  // Gives 32 launches, 1.0 to 78.5 degrees, so eight threads have several rays each on average.
  // They share the single frequency passed below.
  for (double e = 1.0; e <= 80.0; e += 2.5) elev.push_back(e);
  for (stepping mode : {stepping::precise, stepping::prescribed}) {
    const std::vector<fan_ray> one = trace_fan(0.0, elev, {10.0}, grid, with(mode, 1));
    const std::vector<fan_ray> eight = trace_fan(0.0, elev, {10.0}, grid, with(mode, 8));
    ASSERT_EQ(one.size(), eight.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
      expect_same_points(one[i].points, eight[i].points);
      ASSERT_EQ(one[i].hops.size(), eight[i].hops.size());
      for (std::size_t h = 0; h < one[i].hops.size(); ++h) {
        EXPECT_EQ(one[i].hops[h].ground_range, eight[i].hops[h].ground_range);
        EXPECT_EQ(one[i].hops[h].apex_height, eight[i].hops[h].apex_height);
      }
      EXPECT_EQ(one[i].ending, eight[i].ending);
    }
  }
}

// Relative errors of the first hop's ground range and group path against the
// closed form, for a few layers, frequencies and elevations.
std::vector<double> qp_errors(double dh) {
  // Layers and frequencies are paired by index: the first is probed at 10 MHz, the second at 7
  // MHz.
  const testing::qp_layer layers[] = {{8.0, 300.0, 100.0}, {6.0, 250.0, 60.0}};
  const double frequencies[] = {10.0, 7.0};
  const std::vector<double> elev = {5.0, 15.0, 30.0, 45.0};
  std::vector<double> errors;
  for (int l = 0; l < 2; ++l) {
    const testing::qp_layer& layer = layers[l];
    const double f = frequencies[l];
    // The row count follows dh so that the grid keeps its height when refined: 1200 rows at 0.5
    // km, 2400 at 0.25 km.
    const density_grid grid = testing::qp_grid(layer, dh, 100.0, 41, static_cast<std::int32_t>(600.0 / dh));
    fan_options o = with(stepping::precise, 4);
    o.max_hops = 1;
    o.points = false;
    const std::vector<fan_ray> rays = trace_fan(0.0, elev, {f}, grid, o);
    for (std::size_t i = 0; i < elev.size(); ++i) {
      const testing::qp_hop exact = testing::qp_first_hop(layer, elev[i], f);
      // Non-fatal checks, because gtest's ASSERT macros need a function returning void. A ray that
      // fails is skipped below, which also keeps hops[0] from being read on an empty list, and the
      // caller notices the shorter result.
      EXPECT_TRUE(exact.reflected);
      EXPECT_EQ(rays[i].hops.size(), 1u);
      if (!exact.reflected || rays[i].hops.size() != 1) continue;
      errors.push_back(std::fabs(rays[i].hops[0].ground_range / exact.ground_range - 1.0));
      errors.push_back(std::fabs(rays[i].hops[0].group_path / exact.group_path - 1.0));
    }
  }
  return errors;
}

// Takes a copy, so the caller's order survives the sort. For an even count it returns the upper
// middle value, v[8] of 16; v must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

TEST(Fan, PreciseFirstHopMatchesTheQuasiParabolicClosedFormToSecondOrder) {
  const std::vector<double> coarse = qp_errors(0.5), fine = qp_errors(0.25);
  // 2 layers * 4 elevations * 2 errors. A smaller count means a ray was skipped in qp_errors, and
  // the medians would then compare different sets.
  ASSERT_EQ(coarse.size(), 16u);
  ASSERT_EQ(fine.size(), 16u);
  for (double e : coarse) EXPECT_LT(e, 4e-5);
  for (double e : fine) EXPECT_LT(e, 1e-5);
  // Halving dh divides the error by about four.
  EXPECT_GT(median(coarse) / median(fine), 3.0);
}

TEST(Fan, FreeSpaceRaysAreStraightAndLandExactly) {
  const density_grid grid = testing::uniform_grid(0.0, DH, DR, NR, NH);
  const double hs = 100.0;
  // From 100 km up the horizon lies about 10 degrees below horizontal, so the three downward rays
  // do meet the ground.
  const std::vector<double> elev = {-15.0, -30.0, -60.0, 25.0};
  const std::vector<fan_ray> rays = trace_fan(hs, elev, {10.0}, grid, with(stepping::precise));
  const double r0 = EARTH_RADIUS_KM + hs;
  for (std::size_t i = 0; i < elev.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "elev " << elev[i]);
    const double se = std::sin(elev[i] / DEG_PER_RAD), ce = std::cos(elev[i] / DEG_PER_RAD);
    const fan_ray& r = rays[i];
    // Runs only for a ray without hops, as after a reflection the path is no longer the launch
    // line. In free space group path is the length tau along that line, so the point is (tau * ce,
    // r0 + tau * se) from the Earth's centre.
    for (int k = 1; k < r.points.point_count && r.hops.empty(); ++k) {
      const double tau = r.points.group_path[k];
      EXPECT_NEAR(r.points.height[k], std::hypot(tau * ce, r0 + tau * se) - EARTH_RADIUS_KM, 1e-6);
      EXPECT_NEAR(r.points.phase_path[k], tau, 1e-9 * tau);
    }
    if (elev[i] > 0.0) {
      EXPECT_TRUE(r.hops.empty());
      EXPECT_EQ(r.ending, ray_ending::top);
      continue;
    }
    // Down the straight line to the sphere: |r0 + s d| = R.
    const double s = -r0 * se - std::sqrt(r0 * r0 * se * se - (r0 * r0 - EARTH_RADIUS_KM * EARTH_RADIUS_KM));
    // atan2 gives the angle at the Earth's centre between start and landing point, and the radius
    // turns it into distance along the ground. The minus sign before the root above picks the
    // nearer crossing: at -30 degrees s is about 205 km and the range about 178 km.
    const double range = EARTH_RADIUS_KM * std::atan2(s * ce, r0 + s * se);
    ASSERT_GE(r.hops.size(), 1u);
    EXPECT_NEAR(r.hops[0].ground_range, range, 1e-7);  // 0.1 mm
    EXPECT_NEAR(r.hops[0].group_path, s, 1e-7);
    EXPECT_NEAR(r.hops[0].phase_path, s, 1e-7);
    // A ray launched downward is highest at its start, so the apex is hs itself, without rounding.
    EXPECT_EQ(r.hops[0].apex_height, hs);
    // The ground point lies on the ground; the reflected ray leaves by the top.
    const auto ground = std::find(r.points.height.begin(), r.points.height.end(), 0.0);
    ASSERT_NE(ground, r.points.height.end());
    EXPECT_EQ(r.points.ground_range[ground - r.points.height.begin()], r.hops[0].ground_range);
    EXPECT_EQ(r.hops.size(), 1u);
    EXPECT_NE(r.ending, ray_ending::hops);
  }
}

TEST(Fan, HopLimitAndHopsOnly) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  const std::vector<fan_ray> full = trace_fan(0.0, {25.0}, {6.0}, grid, with(stepping::precise));
  // Without a third hop in the full trace, the limit of 2 below would cut nothing.
  ASSERT_GE(full[0].hops.size(), 3u);
  fan_options o = with(stepping::precise);
  o.max_hops = 2;
  o.points = false;
  const std::vector<fan_ray> two = trace_fan(0.0, {25.0}, {6.0}, grid, o);
  EXPECT_EQ(two[0].ending, ray_ending::hops);
  EXPECT_EQ(two[0].points.point_count, 0);
  EXPECT_TRUE(two[0].points.group_path.empty() && two[0].points.height.empty());
  ASSERT_EQ(two[0].hops.size(), 2u);
  for (int h = 0; h < 2; ++h) {
    // Exact equality: neither dropping the points nor stopping early may alter the steps of the
    // hops that remain.
    EXPECT_EQ(two[0].hops[h].ground_range, full[0].hops[h].ground_range);
    EXPECT_EQ(two[0].hops[h].group_path, full[0].hops[h].group_path);
    EXPECT_EQ(two[0].hops[h].loss, full[0].hops[h].loss);
  }
  // A scalar elevation with a vector of frequencies.
  const std::vector<fan_ray> mixed = trace_fan(0.0, {8.0}, {7.0, 9.0}, grid, o);
  // The single elevation is repeated for both frequencies.
  ASSERT_EQ(mixed.size(), 2u);
  EXPECT_EQ(mixed[1].elevation, 8.0);
  EXPECT_EQ(mixed[1].frequency, 9.0);
}

TEST(Fan, AStartInOverdensePlasmaGivesNaNInBothModes) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  for (stepping mode : {stepping::precise, stepping::prescribed}) {
    const fan_ray r = trace_fan(280.0, {20.0}, {5.0}, grid, with(mode))[0];
    // Such a ray still fills its hop list up to the limit, with NaN records, instead of returning
    // an empty one. The fatal check also keeps the loop below from passing on no records.
    ASSERT_EQ(r.hops.size(), static_cast<std::size_t>(MAX_HOPS));
    for (const hop_record& h : r.hops) {
      EXPECT_TRUE(std::isnan(h.group_path));
      EXPECT_TRUE(std::isnan(h.ground_range));
    }
  }
}

TEST(Fan, BadInputsAreRejectedWithTheirLimits) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  const double nan = std::nan("");
  struct bad {
    double hs;
    std::vector<double> elev, f;
    int max_hops;
    const char* message;  // the start of the error
  };
  // Each row spoils one thing and leaves the rest acceptable, so the message shows which check
  // fired. The height limit case is 298 * 2 - 10 = 586 km; hop limits 0 and 11 sit just outside 1
  // to 10.
  const bad cases[] = {
      {nan, {10.0}, {10.0}, 10, "hs must be"},
      {-1.0, {10.0}, {10.0}, 10, "hs must be"},
      {(NH - 2) * DH - 10.0, {10.0}, {10.0}, 10, "hs must be"},
      {0.0, {90.5}, {10.0}, 10, "elev must"},
      {0.0, {10.0, nan}, {10.0}, 10, "elev must"},
      {0.0, {10.0}, {0.0}, 10, "f must"},
      {0.0, {10.0}, {-5.0}, 10, "f must"},
      {0.0, {10.0}, {INFINITY}, 10, "f must"},
      {0.0, {10.0, 20.0, 30.0}, {5.0, 6.0}, 10, "elev and f must have equal lengths"},
      {0.0, {}, {5.0}, 10, "elev and f must not be empty"},
      {0.0, {10.0}, {10.0}, 0, "opts.max_hops"},
      {0.0, {10.0}, {10.0}, 11, "opts.max_hops"},
      // Downward from the ground: the first ground point would be the start.
      {0.0, {20.0, -0.5}, {10.0}, 10,
       "elev holds -0.5 degrees, a launch into the ground from hs = 0 km: from the ground, "
       "elevations must be at least 0 degrees"},
  };
  for (const bad& b : cases) {
    fan_options o;
    o.max_hops = b.max_hops;
    o.threads = 1;
    try {
      trace_fan(b.hs, b.elev, b.f, grid, o);
      ADD_FAILURE() << "no error for " << b.message;
    } catch (const std::invalid_argument& e) {
      // rfind with position 0 can match only at the start, so a result of 0 means the text begins
      // with b.message.
      EXPECT_EQ(std::string(e.what()).rfind(b.message, 0), 0u) << e.what();
    }
  }
  // The grid as the core sees it: steps and values.
  std::vector<double> values(6 * 4, 1.0);
  // The 24 values fit 4 columns of 6 rows, leaving the zero height step as the only fault.
  EXPECT_THROW(trace_fan(0.0, {10.0}, {10.0}, density_grid(values, grid_geometry{0.0, 0.0, 1.0, 4, 6})),
               std::invalid_argument);
  // Now the steps are valid and a single infinite node must be enough for rejection.
  values[7] = INFINITY;
  EXPECT_THROW(trace_fan(0.0, {10.0}, {10.0}, density_grid(values, grid_geometry{0.0, 100.0, 1.0, 4, 6})),
               std::invalid_argument);
}

// A poll that asks to stop after `after` questions.
struct countdown {
  // Atomic because the worker threads of a fan ask concurrently.
  std::atomic<int> left;
  // fetch_sub returns the value before the decrement: with left = 5 five questions get false and
  // the sixth true. Later ones stay true, so every thread that asks again is told to stop.
  static bool ask(void* c) { return static_cast<countdown*>(c)->left.fetch_sub(1) <= 0; }
};

TEST(Fan, AStopRequestEndsTheFanOnEveryThread) {
  const density_grid grid = testing::layered_grid(testing::DAYTIME, DH, DR, NR, NH);
  // Far more rays than the 4 threads, so work is still waiting when the stop is requested.
  const std::vector<double> elev(400, 10.0);
  for (int after : {0, 5}) {
    countdown c{after};
    EXPECT_THROW(trace_fan(0.0, elev, {10.0}, grid, with(stepping::precise, 4),
                           radioprop::interrupt_poll(countdown::ask, &c)),
                 radioprop::interrupted);
  }
  // One trace polls too, every few hundred steps.
  countdown c{0};
  // Six rows 30000 km apart put the top at 150000 km, so the steep free-space ray runs long enough
  // to reach a poll.
  const density_grid tall = testing::uniform_grid(0.0, 30000.0, DR, NR, 6);
  EXPECT_THROW(trace_ray(0.0, 89.0, 10.0, TRACE_TOLERANCE, (NR - 1) * DR, 0.0, tall,
                         radioprop::interrupt_poll(countdown::ask, &c)),
               radioprop::interrupted);
}

}  // namespace
}  // namespace pellac
