#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "layer_grid.h"
#include "link.h"
#include "qp_layer.h"

namespace pellac {
namespace {

const testing::qp_layer LAYER{8.0, 300.0, 100.0};
constexpr double D = 1200.0;

const density_grid& qp() {
  static const density_grid g = testing::qp_grid(LAYER, 1.0, 50.0, 41, 600);
  return g;
}

double skip_of(const testing::qp_layer& layer, double f, double* at = nullptr) {
  auto range = [&](double e) {
    const testing::qp_hop h = testing::qp_first_hop(layer, e, f);
    return h.reflected ? h.ground_range : INFINITY;
  };
  double best = INFINITY, where = 0.0;
  for (double e = 0.5; e < 89.5; e += 0.01)
    if (range(e) < best) best = range(e), where = e;
  double lo = where - 0.01, hi = where + 0.01;
  for (int it = 0; it < 80; ++it) {
    const double x1 = hi - 0.618 * (hi - lo), x2 = lo + 0.618 * (hi - lo);
    (range(x1) <= range(x2) ? hi : lo) = range(x1) <= range(x2) ? x2 : x1;
  }
  if (at != nullptr) *at = 0.5 * (lo + hi);
  return range(0.5 * (lo + hi));
}

struct exact_mode {
  double elevation, group_path;
  ray_branch ray;
};

// The closed-form rays that land at D after n hops (in a spherically
// symmetric layer every hop is the same, of length D / n): a low and a high
// ray either side of the skip distance's elevation, none beyond the MUF.
std::vector<exact_mode> exact_rays(const testing::qp_layer& layer, double distance, int n, double f) {
  double nose = 0.0;
  const double target = distance / n;
  if (!(skip_of(layer, f, &nose) < target)) return {};
  auto miss = [&](double e) {
    const testing::qp_hop h = testing::qp_first_hop(layer, e, f);
    return h.reflected ? h.ground_range - target : INFINITY;
  };
  auto root = [&](double a, double b) {
    for (int it = 0; it < 100; ++it) {
      const double m = 0.5 * (a + b);
      ((miss(m) < 0.0) == (miss(a) < 0.0) ? a : b) = m;
    }
    const double e = 0.5 * (a + b);
    return e;
  };
  double top = nose;  // below penetration, or the top of the scan
  while (top < 89.5 && std::isfinite(miss(top + 0.01))) top += 0.01;
  std::vector<exact_mode> modes;
  for (int i = 0; i < 2; ++i) {
    if (i == 1 && !(miss(std::min(top + 0.01, 89.5)) > 0.0)) break;
    const double e = i == 0 ? root(0.5, nose) : root(nose, std::min(top + 0.01, 89.5));
    modes.push_back({e, n * testing::qp_first_hop(layer, e, f).group_path, i == 0 ? ray_branch::low : ray_branch::high});
  }
  return modes;
}

std::vector<exact_mode> exact_modes(double f, int n) { return exact_rays(LAYER, D, n, f); }

// The highest frequency whose skip distance (shortest hop) is at most D / n.
double exact_muf(int n) {
  auto skip = [&](double f) {
    double shortest = INFINITY;
    for (double e = 0.5; e < 89.5; e += 0.002) {
      const testing::qp_hop h = testing::qp_first_hop(LAYER, e, f);
      if (h.reflected) shortest = std::min(shortest, h.ground_range);
    }
    return shortest;
  };
  double lo = 5.0, hi = 30.0;
  while (hi - lo > 1e-4) {
    const double mid = 0.5 * (lo + hi);
    (skip(mid) <= D / n ? lo : hi) = mid;
  }
  return lo;
}

TEST(Link, ModesAndMufOfAQuasiParabolicLayerMatchTheClosedForm) {
  link_options o;
  o.hops = {1, 2};
  o.fan.threads = 4;
  // Hop 2 exists at 8 and 9 MHz only, hop 1 up to its MUF near 14.3 MHz.
  const std::vector<double> f = {8.0, 9.0, 13.0, 14.0, 15.0};
  const link_result r = find_link_modes(0.0, D, f, qp(), o);

  std::size_t expected = 0;
  for (double fk : f)
    for (int n : o.hops) {
      const std::vector<exact_mode> exact = exact_modes(fk, n);
      std::vector<const link_mode*> found;
      for (const link_mode& m : r.modes)
        if (m.frequency == fk && m.hops == n) found.push_back(&m);
      SCOPED_TRACE(::testing::Message() << fk << " MHz, " << n << " hops");
      // Both rays, also a high ray within 0.25 degree of penetration.
      ASSERT_EQ(found.size(), exact.size());
      expected += found.size();
      for (const link_mode* m : found) {
        const exact_mode* best = nullptr;
        for (const exact_mode& e : exact)
          if (!best || std::fabs(e.elevation - m->elevation) < std::fabs(best->elevation - m->elevation)) best = &e;
        ASSERT_NE(best, nullptr);
        EXPECT_NEAR(m->elevation, best->elevation, 0.01);
        // Next to penetration the grid's high ray differs most: 7.8e-4 seen.
        EXPECT_NEAR(m->group_path / best->group_path, 1.0, m->ray == ray_branch::low ? 1e-4 : 2e-3);
        EXPECT_EQ(m->ray, best->ray);
        // The ray ends on the ground at D.
        ASSERT_FALSE(m->ground_range.empty());
        EXPECT_NEAR(m->ground_range.back(), D, m->ray == ray_branch::low ? o.tolerance : 0.01);
        EXPECT_EQ(m->height.back(), 0.0);
        EXPECT_GT(m->apex, LAYER.rb() - EARTH_RADIUS_KM);
      }
    }
  EXPECT_EQ(r.modes.size(), expected);
  ASSERT_EQ(r.muf.size(), 2u);
  EXPECT_NEAR(r.muf[0], exact_muf(1), 0.01);
  EXPECT_NEAR(r.muf[1], exact_muf(2), 0.01);
}

// The MUF depends on the grid alone: a coarse scan and two listed
// frequencies below it give the closed form's MUF; NaN where no hop lands.
TEST(Link, MufIsTheClosedFormsWhateverIsListedAndNanWithoutModes) {
  link_options o;
  o.hops = {1, 3};
  o.fan.threads = 4;
  o.fan.points = false;
  o.elevations = {5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 35.0};
  const link_result r = find_link_modes(0.0, D, {10.0, 11.0}, qp(), o);
  ASSERT_EQ(r.muf.size(), 2u);
  EXPECT_NEAR(r.muf[0], exact_muf(1), 0.01);
  EXPECT_EQ(r.mufs[0].all.layer, layer_name::f);
  EXPECT_FALSE(r.mufs[0].all.lower_bound);
  EXPECT_TRUE(std::isnan(r.muf[1]));   // 3 hops of 400 km lie in the skip zone
  for (const link_mode& m : r.modes) EXPECT_TRUE(m.ground_range.empty());
}

// Closed-form modes of a table of layers, ranges and frequencies, with the
// default scan: a high ray within a scan step of penetration and a nose
// narrower than a scan step (just below the MUF) are found too.
struct qp_case {
  testing::qp_layer layer;
  double dh, dr, distance;
  int hops;
  double f;  // MHz; below 0: this far below the closed-form MUF
};

TEST(Link, EveryModeOfQuasiParabolicLayersIsFoundWithTheDefaultScan) {
  const testing::qp_layer thin{5.0, 250.0, 50.0}, thick{8.0, 300.0, 100.0};
  const qp_case cases[] = {
      {thin, 0.5, 100.0, 1500.0, 1, 8.0},     // the high ray within a step of penetration
      {thin, 0.5, 100.0, 1500.0, 1, -0.02},   // both rays within one scan step
      {thick, 1.0, 50.0, 1200.0, 1, 9.0},     // the high ray 0.01 degree below penetration
      {thick, 1.0, 50.0, 1200.0, 1, -0.01},
      {thick, 1.0, 50.0, 1200.0, 2, 9.0},
      {thick, 1.0, 50.0, 2000.0, 2, 10.0},
  };
  for (const qp_case& c : cases) {
    // The closed-form MUF of the hop: its skip distance is D / n.
    double lo = 2.0, hi = 40.0;
    while (hi - lo > 1e-5) {
      const double mid = 0.5 * (lo + hi);
      (skip_of(c.layer, mid) <= c.distance / c.hops ? lo : hi) = mid;
    }
    const double f = c.f > 0.0 ? c.f : lo + c.f;
    const std::vector<exact_mode> exact = exact_rays(c.layer, c.distance, c.hops, f);
    const int nr = static_cast<int>(c.distance / c.dr) + 12;
    const int nh = static_cast<int>((c.layer.hm + c.layer.ym + 60.0) / c.dh);
    const density_grid grid = testing::qp_grid(c.layer, c.dh, c.dr, nr, nh);
    link_options o;
    o.hops = {c.hops};
    o.fan.threads = 4;
    o.fan.points = false;
    o.muf = false;
    const link_result r = find_link_modes(0.0, c.distance, {f}, grid, o);
    SCOPED_TRACE(::testing::Message() << "foF2 " << c.layer.fc << ", D " << c.distance << ", " << c.hops
                                      << " hops, " << f << " MHz");
    ASSERT_EQ(exact.size(), 2u);
    ASSERT_EQ(r.modes.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      // The grid's rays differ most next to the nose (0.0072 degree, where
      // the range hardly changes with elevation) and to penetration (a
      // group path 7.8e-4 longer).
      EXPECT_EQ(r.modes[i].ray, exact[i].ray);
      EXPECT_NEAR(r.modes[i].elevation, exact[i].elevation, 0.01);
      EXPECT_NEAR(r.modes[i].group_path / exact[i].group_path, 1.0, 1e-3);
    }
  }
}

// E under F: at 9 MHz the E layer is penetrated at about 18.03 degrees,
// where the landing range climbs without bound on either side. At 1600 km
// the scanned rays at 18.0 and 18.25 degrees both land short and the F
// layer's low ray (18.077 degrees) lies between them: the search closes in
// on the edge and finds it, as a scan a hundred times finer does. (The E
// layer's high ray lies closer to the edge than the tracer resolves.)
TEST(Link, TheLowRayAboveAPenetrationEdgeBetweenTwoScannedRaysIsFound) {
  constexpr double distance = 1600.0, f = 9.0;
  const density_grid grid = testing::layered_grid(testing::DAYTIME, 1.0, 50.0, 44, 600);
  link_options o;
  o.hops = {1};
  o.fan.threads = 4;
  o.fan.points = false;
  o.muf = false;
  const link_result found = find_link_modes(0.0, distance, {f}, grid, o);
  o.elevations.clear();
  for (int k = 0; k <= 160; ++k) o.elevations.push_back(17.9 + 0.0025 * k);
  const link_result fine = find_link_modes(0.0, distance, {f}, grid, o);
  auto near_edge = [](const link_result& r) {
    std::vector<link_mode> out;
    for (const link_mode& m : r.modes)
      if (m.elevation > 17.9 && m.elevation < 18.3) out.push_back(m);
    return out;
  };
  const std::vector<link_mode> got = near_edge(found), want = near_edge(fine);
  ASSERT_EQ(want.size(), 1u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].ray, ray_branch::low);
  EXPECT_GT(got[0].apex, E_LAYER_TOP);
  // Both within the 1e-3 km tolerance of D on a range that moves 750 km
  // per degree: 1.2e-6 degree and 9e-4 km apart.
  EXPECT_NEAR(got[0].elevation, want[0].elevation, 1e-5);
  EXPECT_NEAR(got[0].group_path, want[0].group_path, 0.01);
}

// Without the high rays the search finds the same low modes, to the bit, at
// any thread count: the refinements share their rays, never their order.
TEST(Link, LowRaysAloneAreTheLowModesOfTheFullSearchAtAnyThreadCount) {
  link_options o;
  o.hops = {1, 2};
  o.fan.mode = stepping::precise;
  o.fan.points = false;
  o.muf = false;
  const std::vector<double> f = {8.0, 9.0, 13.0, 14.0};
  o.fan.threads = 1;
  const link_result all = find_link_modes(0.0, D, f, qp(), o);
  std::vector<const link_mode*> low;
  for (const link_mode& m : all.modes)
    if (m.ray == ray_branch::low) low.push_back(&m);
  ASSERT_GT(all.modes.size(), low.size());  // high rays exist here
  o.high_rays = false;
  for (unsigned threads : {1u, 7u}) {
    o.fan.threads = threads;
    const link_result r = find_link_modes(0.0, D, f, qp(), o);
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    ASSERT_EQ(r.modes.size(), low.size());
    for (std::size_t i = 0; i < low.size(); ++i) {
      EXPECT_EQ(r.modes[i].frequency, low[i]->frequency);
      EXPECT_EQ(r.modes[i].hops, low[i]->hops);
      EXPECT_EQ(r.modes[i].elevation, low[i]->elevation);
      EXPECT_EQ(r.modes[i].group_path, low[i]->group_path);
      EXPECT_EQ(r.modes[i].loss, low[i]->loss);
    }
  }
}

TEST(Link, BadInputsAreRejectedWithTheirLimits) {
  struct bad {
    double distance;
    std::vector<int> hops;
    std::vector<double> elevations;
    double tolerance;
    const char* message;
  };
  const std::vector<double> e = {10.0, 20.0};
  const bad cases[] = {
      {0.0, {1}, e, 1e-3, "D must be"},
      {2000.1, {1}, e, 1e-3, "D must be"},
      {std::nan(""), {1}, e, 1e-3, "D must be"},
      {D, {}, e, 1e-3, "opts.hops must not be empty"},
      {D, {0}, e, 1e-3, "opts.hops must hold"},
      {D, {11}, e, 1e-3, "opts.hops must hold"},
      {D, {1}, {10.0}, 1e-3, "opts.elevations must hold at least 2"},
      {D, {1}, {20.0, 10.0}, 1e-3, "opts.elevations must be increasing"},
      {D, {1}, {10.0, 95.0}, 1e-3, "opts.elevations must hold finite"},
      {D, {1}, e, 0.0, "opts.tolerance"},
      {D, {1}, e, 1e-7, "opts.tolerance must be a finite number of km, at least 1e-6"},
      // Downward rays would land at the start and bracket false modes.
      {D, {1}, {-30.0, -29.5, 10.0}, 1e-3,
       "opts.elevations holds -30 degrees, a launch into the ground from hs = 0 km: the scan takes "
       "elevations from 0 to 90 degrees"},
  };
  for (const bad& b : cases) {
    link_options o;
    o.hops = b.hops;
    o.elevations = b.elevations;
    o.tolerance = b.tolerance;
    o.fan.threads = 1;
    try {
      find_link_modes(0.0, b.distance, {10.0}, qp(), o);
      ADD_FAILURE() << "no error for " << b.message;
    } catch (const std::invalid_argument& err) {
      EXPECT_EQ(std::string(err.what()).rfind(b.message, 0), 0u) << err.what();
    }
  }
}

}  // namespace
}  // namespace pellac
