// The volume's field: the dipole option is the layer model's own dipole, the
// main field that of the coefficients; and the collision profile's slope.
#include <gtest/gtest.h>

#include <cmath>

#include "layer_parameters.h"
#include "magnetic_field.h"
#include "plasma_grid.h"
#include "volume.h"

namespace {

TEST(Volume, DipoleFieldHasTheLayerModelsDip) {
  // magnetic_dip works in single precision: 2e-4 degrees is a few of its roundings.
  for (double lat : {-80.0, -35.0, 0.0, 12.5, 51.0, 78.0})
    for (double lon : {0.0, 100.0, 290.0}) {
      const plasma::field_ned b = plasma::dipole_field(lat, lon, 0.0);
      const double dip = std::atan2(b.down, std::hypot(b.north, b.east)) / plasma::DEG_TO_RAD_D;
      EXPECT_NEAR(dip, plasma::magnetic_dip(static_cast<float>(lon), static_cast<float>(lat)), 2e-4)
          << lat << " " << lon;
    }
}

TEST(Volume, ColumnsAndFieldOfTheGrid) {
  plasma::volume_request q;
  q.lat = {10, 20, 30, 40};
  q.lon = {-30, -20, -10, 0, 10};
  q.heights = {0, 100, 200, 300, 400};
  q.month = 3;
  q.hour = 14;
  q.ssn = 50;
  q.options.field = plasma::field_model::igrf;
  q.options.year = 2015.5;
  const plasma::ionosphere_volume v = plasma::build_volume(q);
  const plasma::field_coefficients c = plasma::igrf_coefficients_at(2015.5);
  const plasma::field_vector b = plasma::main_field(c, plasma::GRID_EARTH_RADIUS_KM + 300.0,
                                                    60.0 * plasma::DEG_TO_RAD_D, 340.0 * plasma::DEG_TO_RAD_D);
  const std::size_t at = v.grid.index(2, 1, 3);
  EXPECT_DOUBLE_EQ(v.b_north[at], b.x);
  EXPECT_DOUBLE_EQ(v.b_east[at], b.y);
  EXPECT_DOUBLE_EQ(v.b_down[at], b.z);
  EXPECT_FALSE(v.grid.lon_closed());
  EXPECT_GT(v.fp[v.grid.index(2, 1, 3)], 1.0);
}

TEST(Volume, CollisionProfileAndItsSlope) {
  const plasma::collision_profile p;
  // The defaults: 3.65e4 + 30 exp(0.732) at 100 km, about 3e6 at 70 km.
  EXPECT_NEAR(plasma::collision_frequency(p, 100.0).nu, 3.65e4 + 30.0 * std::exp(0.732), 1e-9);
  EXPECT_NEAR(plasma::collision_frequency(p, 70.0).nu, 3.1e6, 0.1e6);
  for (double h : {60.0, 110.0, 250.0}) {
    const double d = 1e-4;
    const double slope = (plasma::collision_frequency(p, h + d).nu - plasma::collision_frequency(p, h - d).nu) / (2 * d);
    EXPECT_NEAR(plasma::collision_frequency(p, h).dnu, slope, 1e-6 * std::fabs(slope));
  }
}

TEST(Volume, AxesMustBeEqualSteps) {
  EXPECT_STREQ(plasma::equal_steps({0, 1, 2}, 4).problem, "must hold at least 4 values");
  EXPECT_STREQ(plasma::equal_steps({0, 1, 2, 3.5}, 4).problem, "must increase in equal steps");
  const plasma::axis_check c = plasma::equal_steps({5, 4, 3, 2}, 4);
  EXPECT_STREQ(c.problem, "must increase");
  const plasma::axis_check ok = plasma::equal_steps({0, 0.1, 0.2, 0.30000000000000004}, 4);
  EXPECT_EQ(ok.problem, nullptr);
  EXPECT_EQ(ok.axis.count, 4);
}

}  // namespace
