// Path geometry of the grid driver and the grid it fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "plasma_grid.h"
#include "stop_poll.h"

namespace {

const double FIRST_COLUMN_OFFSET = std::acos(0.9999999) / 0.017453292519943295;  // degrees

std::vector<plasma::path_point> walk(double lon0, double lat0, double az, double dr, int nr) {
  plasma::path_walker w(lon0, lat0, az);
  std::vector<plasma::path_point> p;
  for (int j = 1; j <= nr; ++j) p.push_back(w.column(j, dr));
  return p;
}

// Ground range of one degree of arc on the model Earth.
const double KM_PER_DEGREE = plasma::GRID_EARTH_RADIUS_KM * 0.017453292519943295;

TEST(PathWalker, FirstColumnLiesJustBesideTheOrigin) {
  const auto east = walk(20.0, 30.0, 45.0, 10.0, 1);
  EXPECT_FLOAT_EQ(east[0].phi, 30.0f);
  EXPECT_NEAR(east[0].lambda, 20.0 + FIRST_COLUMN_OFFSET, 1e-5);
  EXPECT_GT(FIRST_COLUMN_OFFSET, 0.025);
  EXPECT_LT(FIRST_COLUMN_OFFSET, 0.03);
  const auto west = walk(20.0, 30.0, 300.0, 10.0, 1);
  EXPECT_NEAR(west[0].lambda, 20.0 - FIRST_COLUMN_OFFSET, 1e-5);
}

TEST(PathWalker, EquatorEastwardGoesOnAroundTheGlobe) {
  // 10 degrees per column: the longitude difference rises to 180 and falls;
  // the bearing sign turns at column 20 and back after the full circle.
  const auto p = walk(0.0, 0.0, 90.0, 10.0 * KM_PER_DEGREE, 40);
  for (int j = 2; j <= 36; ++j) {
    const double want = 10.0 * (j - 1);
    SCOPED_TRACE(j);
    EXPECT_NEAR(p[j - 1].phi, 0.0, 1e-4);
    EXPECT_NEAR(p[j - 1].lambda, want, 0.05);
  }
  // After 360 degrees the path starts a second lap: 10, 20, 30 degrees again.
  EXPECT_NEAR(p[37].lambda, 10.0, 0.05);
  EXPECT_NEAR(p[39].lambda, 30.0, 0.05);
}

TEST(PathWalker, WestwardLongitudesWrapBelowZero) {
  const auto p = walk(10.0, 0.0, 270.0, 10.0 * KM_PER_DEGREE, 4);
  const double want[] = {10.0 - FIRST_COLUMN_OFFSET, 0.0, 350.0, 340.0};
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(std::remainder(p[j].lambda - want[j], 360.0), 0.0, 0.05) << j + 1;
  for (const auto& q : p) {
    EXPECT_GE(q.lambda, 0.0f);
    EXPECT_LE(q.lambda, 360.0f);
  }
}

TEST(PathWalker, OverThePoleWithoutTurningTheSign) {
  // Due north from 80 N, 1 degree per column: 89.92 at most, then the far side.
  const auto p = walk(40.0, 80.0, 0.0, KM_PER_DEGREE, 25);
  float top = 0;
  for (const auto& q : p) top = std::max(top, q.phi);
  EXPECT_NEAR(top, std::asin(0.999999) / 0.017453292519943295, 1e-3);
  EXPECT_NEAR(p[5].lambda, 40.0 + FIRST_COLUMN_OFFSET, 1e-4);
  EXPECT_NEAR(p[14].phi, 86.0, 1e-3);
  EXPECT_NEAR(p[14].lambda, 220.0, 0.05);
  EXPECT_NEAR(p[24].phi, 76.0, 1e-3);
  EXPECT_NEAR(p[24].lambda, 220.0, 0.05);
}

// The point at angular distance d along the great circle, on the sphere.
plasma::path_point exact_point(double lon0, double lat0, double az, double d_km) {
  const double r = 0.017453292519943295, d = d_km / plasma::GRID_EARTH_RADIUS_KM;
  const double p0 = lat0 * r, a = az * r;
  const double phi = std::asin(std::sin(p0) * std::cos(d) + std::cos(p0) * std::sin(d) * std::cos(a));
  // At a pole the bearing counts from the meridian lon0.
  const double dl = std::fabs(lat0) == 90.0
                        ? std::atan2(std::sin(a), lat0 > 0 ? -std::cos(a) : std::cos(a))
                        : std::atan2(std::sin(a) * std::sin(d) * std::cos(p0),
                                     std::cos(d) - std::sin(p0) * std::sin(phi));
  return {static_cast<float>(phi / r), static_cast<float>(std::remainder(lon0 + dl / r, 360.0))};
}

TEST(PathWalker, OnTheRightMeridianAtAndNearThePoles) {
  // Origins at, next to and within a degree of the poles, paths over the
  // pole, beside it and across the date line. Every column away from the
  // clamped polar cap (above 89.9 degrees) lies on the sphere's own point,
  // within the first column's offset.
  struct path {
    double lon0, lat0, az, dr;
  };
  const path paths[] = {
      {0, 89.99, 180, 10},       {0, 89.99999, 180, 50},  {123, 89.99999, 303, 50}, {40, 90, 0, 10},
      {40, 90, 250, 50},         {-60, -90, 30, 50},      {179.9, 89.5, 0.5, 10},   {-179.9, -89.5, 179.5, 25},
      {170, 88, 0.5, 10},        {10, 85, 0.5, 200},      {300, 89.9, 90, 50},      {200, -89.999, 359, 50},
  };
  for (const path& q : paths) {
    const auto p = walk(q.lon0, q.lat0, q.az, q.dr, 120);
    for (int j = 2; j <= 120; ++j) {
      const plasma::path_point want = exact_point(q.lon0, q.lat0, q.az, (j - 1) * q.dr);
      if (std::fabs(want.phi) > 89.9f) continue;
      SCOPED_TRACE(testing::Message() << q.lon0 << " " << q.lat0 << " " << q.az << " column " << j);
      EXPECT_NEAR(p[j - 1].phi, want.phi, 1e-4);
      EXPECT_NEAR(std::remainder(p[j - 1].lambda - want.lambda, 360.0), 0.0, 1.1 * FIRST_COLUMN_OFFSET);
    }
  }
}

TEST(PathWalker, FromThePoleTheFirstColumnLiesOnTheOriginsMeridian) {
  // The pole's first column is placed like any origin's (just beside lon0),
  // not 90 degrees off: the pole's neighbours give the same column.
  for (double lat0 : {90.0, 89.99999})
    EXPECT_NEAR(walk(40.0, lat0, 0.0, 10.0, 1)[0].lambda, 40.0 + FIRST_COLUMN_OFFSET, 1e-4) << lat0;
}

TEST(PathWalker, NearPoleOriginsOneMetreApartGiveOnePath) {
  // 1 m from the pole the origin's longitude only names the bearing's
  // meridian: both paths run down meridian 0.
  const auto a = walk(0.0, 89.99999, 180.0, 100.0, 11), b = walk(123.0, 89.99999, 303.0, 100.0, 11);
  for (int j = 2; j <= 11; ++j) {
    EXPECT_NEAR(a[j - 1].phi, b[j - 1].phi, 1e-4) << j;
    EXPECT_NEAR(std::remainder(a[j - 1].lambda - b[j - 1].lambda, 360.0), 0.0, 1.1 * FIRST_COLUMN_OFFSET) << j;
  }
}

TEST(ProfileHeights, ReachFifteenHundredKmWithinTheBuffer) {
  struct row {
    double h0, dh;
    int nh, want;
  };
  const row rows[] = {
      {0, 10, 50, 150}, {0, 1, 100, 1500}, {0, 0.5, 100, 2001}, {0, 2, 300, 750},
      {0, 10, 400, 400}, {0, 0, 80, 80},   {0, -5, 60, 60},     {0, NAN, 7, 7},
      {0, 1e-300, 10, 10}, {1500, 10, 3, 3},
  };
  for (const row& r : rows) EXPECT_EQ(plasma::profile_heights(r.h0, r.dh, r.nh), r.want) << r.dh << " " << r.nh;
}

plasma::grid_request request(int nr, int nh, double dh) {
  // June noon eastward from 45 N, R 100, K 3, 50 km columns from the ground.
  return {0, 45, 90, 100, 3, 6, 12, 0, 50, nr, nh, dh, 0, {}};
}

TEST(FillPlasmaGrid, FirstRowsOfTheFullColumns) {
  // The grid holds the first nh values of columns evaluated up to 1500 km.
  const plasma::grid_request q = request(6, 40, 10);
  std::vector<double> grid(6 * 40, -1.0);
  plasma::profile_workspace ws;
  plasma::fill_plasma_grid(q, grid.data(), ws);
  plasma::path_walker w(q.lon0, q.lat0, q.az);
  std::vector<float> full(150);
  for (int j = 1; j <= q.nr; ++j) {
    const plasma::path_point p = w.column(j, q.dr);
    plasma::map_scratch maps;
    plasma::column_profile_reference(p.phi, p.lambda, {6, 15, 12, 0}, {100, 3}, 0, 10, 150, full.data(), maps);
    for (int i = 0; i < q.nh; ++i) EXPECT_EQ(grid[(j - 1) * 40 + i], static_cast<double>(full[i])) << i << " " << j;
  }
}

TEST(FillPlasmaGrid, RejectsMonthsAndRowCountsOutsideTheTables) {
  plasma::profile_workspace ws;
  std::vector<double> grid(2002);
  plasma::grid_request q = request(1, 2002, 1);
  EXPECT_THROW(plasma::fill_plasma_grid(q, grid.data(), ws), std::out_of_range);
  for (int month : {0, 13}) {
    q = request(1, 5, 10);
    q.month = month;
    EXPECT_THROW(plasma::fill_plasma_grid(q, grid.data(), ws), std::out_of_range);
  }
}

TEST(FillPlasmaGrid, AsksThePollBeforeEachColumn) {
  // Ctrl-C: columns before the ask that says stop are filled, none after it.
  const plasma::grid_request q = request(5, 20, 10);
  radioprop::testing::stop_poll a;
  const radioprop::interrupt_poll poll = a.poll();
  plasma::profile_workspace ws;
  std::vector<double> plain(5 * 20), grid(5 * 20, -1.0);
  plasma::fill_plasma_grid(q, plain.data(), ws);
  plasma::fill_plasma_grid(q, grid.data(), ws, poll);
  EXPECT_EQ(grid, plain);
  EXPECT_EQ(a.count, 5);

  a.count = 0;
  a.stop_at = 3;
  std::fill(grid.begin(), grid.end(), -1.0);
  EXPECT_THROW(plasma::fill_plasma_grid(q, grid.data(), ws, poll), radioprop::interrupted);
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 40, grid.begin()));
  EXPECT_TRUE(std::all_of(grid.begin() + 40, grid.end(), [](double v) { return v == -1.0; }));
}

TEST(FillPlasmaGrid, FiniteWhereSinglePrecisionOvershootsItsRanges) {
  // Column 1 at longitude 0 under the March noon sun, and at a dip pole.
  const double d = FIRST_COLUMN_OFFSET;
  const double origins[][2] = {{-d, -1.97124648}, {136.131226 - d, -66.359024}};
  for (const auto& o : origins) {
    plasma::grid_request q = request(1, 5, 10);
    q.lon0 = o[0];
    q.lat0 = o[1];
    q.month = 3;
    q.dr = 10;
    std::vector<double> grid(5);
    plasma::profile_workspace ws;
    plasma::fill_plasma_grid(q, grid.data(), ws);
    for (double v : grid) EXPECT_TRUE(std::isfinite(v)) << o[0];
  }
}

}  // namespace
