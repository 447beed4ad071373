// The consistent F2 profile: through a horizontally uniform column the
// ray-traced one-hop MUF at 3000 km over foF2 gives back the maps'
// M(3000)F2, which is by definition that ratio. Rays from the tracer's
// precise link search through a 0.5 km grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "column_profile.h"
#include "link.h"
#include "m3000_fit.h"
#include "m3000_fit.h"
#include "plasma_grid.h"

namespace {

constexpr int ROWS = 2001;    // 0 to 1000 km
constexpr float DH = 0.5f;    // km
constexpr int COLUMNS = 102;  // 3030 km in 30 km steps: the grid is uniform in range

// MUF (MHz) of one hop at 3000 km traced through the column repeated along the path.
double traced_muf(const std::vector<float>& profile, float fof2) {
  std::vector<double> g(static_cast<std::size_t>(ROWS) * COLUMNS);
  for (int j = 0; j < COLUMNS; ++j)
    for (int i = 0; i < ROWS; ++i) g[static_cast<std::size_t>(j) * ROWS + i] = profile[i];
  const pellac::density_grid grid(std::move(g), {0.0, DH, 30.0, COLUMNS, ROWS});
  std::vector<double> f;
  for (double x = 1.5; x <= 5.0; x += 0.25) f.push_back(fof2 * x);
  pellac::link_options o;
  o.hops = {1};
  o.fan.max_hops = 1;
  o.fan.points = false;
  o.fan.threads = 2;
  o.elevations.clear();
  for (double e = 0.5; e <= 45.0; e += 0.5) o.elevations.push_back(e);
  return pellac::find_link_modes(0.0, 3000.0, f, grid, o).muf[0];
}

// A seeded table of columns over places, months, hours and sunspot numbers
// 0-200. For those whose F2 peak is the column's maximum and which have a
// one-hop F mode at 3000 km, the traced ratio is within 2 % of M(3000)F2
// (measured: 8 columns here within 0.2 %; over 60 columns of the same
// generator -0.9 % to +1.7 %, 58 within 0.3 %; the 'text' profile -12.9 % to
// +15.4 %). The MUF the profile is fitted with (spherical layers, Bouguer's
// law) agrees with the tracer within 0.3 % (measured within 0.36 %).
TEST(ConsistentProfile, TracedMufOverFoF2GivesBackM3000) {
  std::mt19937 gen(3000);
  const auto uniform = [&gen](double lo, double hi) { return lo + (hi - lo) * (gen() / 4294967296.0); };
  plasma::profile_workspace ws;
  plasma::model_options consistent;
  consistent.profile = plasma::profile_shape::consistent;
  std::vector<float> profile(ROWS);
  int checked = 0;
  double text_worst = 0.0;
  for (int c = 0; c < 8; ++c) {
    const plasma::date d = {1 + static_cast<int>(gen() % 12), 15, static_cast<int>(gen() % 24), 0};
    const float phi = static_cast<float>(uniform(-70.0, 70.0)), lambda = static_cast<float>(uniform(0.0, 360.0));
    const plasma::activity a = {static_cast<float>(uniform(0.0, 200.0)), 3.0f};
    SCOPED_TRACE(testing::Message() << "month " << d.month << " " << d.hour << " UT, " << phi << " N " << lambda
                                    << " E, R " << a.r);
    const plasma::layer_set l = plasma::layer_parameters(phi, lambda, d, a, ws.maps);
    const double m3000 = static_cast<double>(l.m3000);

    plasma::column_profile(phi, lambda, d, a, 0.0f, DH, ROWS, profile.data(), ws);
    const double text = traced_muf(profile, l.fo[2]);
    if (std::isfinite(text)) {
      text_worst = std::max(text_worst, std::fabs(text / l.fo[2] / m3000 - 1.0));
      EXPECT_NEAR(plasma::one_hop_muf(profile.data(), ROWS, DH, 3000.0) / text, 1.0, 0.003);
    }

    plasma::column_profile(phi, lambda, d, a, 0.0f, DH, ROWS, profile.data(), ws, consistent);
    const float top = *std::max_element(profile.begin(), profile.end());
    if (std::fabs(top - l.fo[2]) > 0.01f * l.fo[2]) continue;  // the F2 peak is not the maximum
    const double muf = traced_muf(profile, l.fo[2]);
    if (!std::isfinite(muf)) continue;
    EXPECT_NEAR(muf / l.fo[2] / m3000, 1.0, 0.02);
    ++checked;
  }
  EXPECT_GE(checked, 6);
  EXPECT_GT(text_worst, 0.02);  // the 'text' profile does not give it back
}

// The option leaves the E and F2 critical frequencies and the thicknesses as
// they are: the F2 peak height moves and, where the F1 ledge would set the
// MUF at 3000 km, the F1 critical frequency is scaled down.
TEST(ConsistentProfile, MovesThePeakHeightAndHoldsTheF1Ledge) {
  plasma::map_scratch maps;
  const plasma::layer_set text = plasma::layer_parameters(12.0f, 100.0f, {5, 15, 3, 0}, {142.3f, 3.0f}, maps);
  const plasma::layer_set c = plasma::consistent_layers(text);
  EXPECT_EQ(c.fo[0], text.fo[0]);
  EXPECT_EQ(c.fo[2], text.fo[2]);
  EXPECT_LE(c.fo[1], text.fo[1]);
  EXPECT_EQ(c.hm[1], text.hm[1]);
  EXPECT_EQ(c.h[2], text.h[2]);
  EXPECT_NE(c.hm[2], text.hm[2]);
  EXPECT_NEAR(plasma::traced_m3000(c) / c.m3000, 1.0, 0.002);
}

// Along a path each column's search starts from the last column's fit. Every
// column the fit reaches from a cold start it still reaches (MUF/foF2 of the
// grid column within 0.2 % of M(3000)F2); a grid does not depend on the
// workspace's earlier calls. Paths: summer noon (a strong F1 ledge on
// every column), winter night (no F1), and 10000 km northward across the
// equator and the day (both kinds). Measured: all 600 columns fit.
TEST(ConsistentProfile, PathColumnsStartFromTheLastFit) {
  constexpr int NH = 501;  // 0 to 1000 km
  const auto path = [](double lat0, double az, int month, int hour, double dr) {
    plasma::grid_request q = {0, lat0, az, 100, 3, month, hour, 0, dr, 200, NH, 2, 0, {}};
    q.options.foF2_maps = plasma::foF2_map_set::ccir;
    q.options.field = plasma::field_model::igrf;
    q.options.year = 1965;
    q.options.profile = plasma::profile_shape::consistent;
    return q;
  };
  const plasma::grid_request paths[] = {path(45, 90, 6, 12, 10), path(45, 90, 12, 0, 10), path(-60, 0, 3, 6, 50)};
  plasma::profile_workspace ws;
  std::vector<std::vector<double>> grids;
  for (const plasma::grid_request& q : paths) {
    SCOPED_TRACE(testing::Message() << "path from " << q.lat0 << " N, bearing " << q.az << ", month " << q.month);
    std::vector<double> grid(static_cast<std::size_t>(q.nr) * NH);
    plasma::fill_plasma_grid(q, grid.data(), ws);
    plasma::path_walker walk(q.lon0, q.lat0, q.az);
    const plasma::date d = {q.month, plasma::FIXED_DAY_OF_MONTH, q.hour, q.minute};
    const plasma::activity a = {static_cast<float>(q.r), static_cast<float>(q.k)};
    std::vector<float> column(NH);
    int fitted = 0;
    for (int j = 1; j <= q.nr; ++j) {
      const plasma::path_point p = walk.column(j, q.dr);
      const plasma::layer_set l = plasma::layer_parameters(p.phi, p.lambda, d, a, ws.maps, q.options);
      const auto fits = [&](const float* fp) {
        const double m = plasma::one_hop_muf(fp, NH, 2.0, 3000.0) / l.fo[2];
        return std::fabs(m / l.m3000 - 1.0) <= 0.002;
      };
      for (int i = 0; i < NH; ++i) column[i] = static_cast<float>(grid[static_cast<std::size_t>(j - 1) * NH + i]);
      plasma::profile_workspace cold;
      plasma::column_profile(p.phi, p.lambda, d, a, 0.0f, 2.0f, NH, cold.profile.data(), cold, q.options);
      const bool warm_fits = fits(column.data());
      if (fits(cold.profile.data())) {
        EXPECT_TRUE(warm_fits) << "column " << j;
      }
      fitted += warm_fits;
    }
    EXPECT_GE(fitted, 190);
    grids.push_back(std::move(grid));
  }
  // After a call that ends near the first path's first column.
  plasma::grid_request near = paths[0];
  near.nr = 1;
  near.minute = 20;
  std::vector<double> again(grids[0].size());
  plasma::fill_plasma_grid(near, again.data(), ws);
  plasma::fill_plasma_grid(paths[0], again.data(), ws);
  EXPECT_EQ(again, grids[0]);
}

// Where the F1 ledge grows into the role of setting the MUF at 3000 km it
// fades rather than switching off, so the profile follows the ionosphere
// from minute to minute. London to Rome (1436 km, June, R 100, CCIR maps,
// IGRF of 2018) on a summer morning, where switching the ledge off column
// by column moved the grid by up to 4.2 MHz from one minute to the next
// (and the link search's one-hop F MUF by up to 1.9 %, bench/hf_muf_day):
// now by at most 0.05 MHz (measured 0.042 MHz; the standard profile 0.015).
TEST(ConsistentProfile, FollowsTheIonosphereFromMinuteToMinute) {
  constexpr int NH = 401;  // 0 to 800 km
  const auto grid_at = [](int minute) {
    constexpr double dr = 20.0, dh = 2.0;
    constexpr int nh = NH;
    plasma::grid_request q = {-0.13, 51.51, 133.2026591689861, 100, 3, 6, minute / 60, minute % 60,
                              dr, static_cast<int>(1436.125 / dr) + 2, nh, dh, 0, {}};
    q.options.foF2_maps = plasma::foF2_map_set::ccir;
    q.options.field = plasma::field_model::igrf;
    q.options.year = 2018;
    q.options.profile = plasma::profile_shape::consistent;
    std::vector<double> g(static_cast<std::size_t>(q.nr) * nh);
    plasma::profile_workspace ws;
    plasma::fill_plasma_grid(q, g.data(), ws);
    return g;
  };
  std::vector<double> last;
  for (int minute = 8 * 60 + 10; minute <= 8 * 60 + 25; ++minute) {
    const std::vector<double> g = grid_at(minute);
    for (std::size_t i = 0; i < last.size(); ++i) {
      ASSERT_NEAR(g[i], last[i], 0.05) << "minute " << minute << ", column " << i / NH + 1 << ", row " << i % NH + 1;
    }
    last = g;
  }
}

}  // namespace
