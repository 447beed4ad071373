// The IGRF main field against NOAA's calculator, and the dip and modified
// dip the maps then use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layer_parameters.h"
#include "magnetic_field.h"

namespace {

constexpr double DEG = 0.017453292519943295;

std::vector<std::vector<double>> csv_rows(const std::string& name) {
  std::ifstream in(std::string(PLASMA_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in) << name;
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<double> row;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, ',')) row.push_back(std::stod(cell));
    rows.push_back(row);
  }
  return rows;
}

// X, Y, Z (nT) in the geodetic frame at height h (km) above the WGS84
// ellipsoid: the point moved to geocentric coordinates, the components
// turned back by the angle between the two verticals.
plasma::field_vector geodetic_field(const plasma::field_coefficients& c, double lat, double lon, double h) {
  const double a2 = 6378.137 * 6378.137;
  const double b = 6378.137 * (1.0 - 1.0 / 298.257223563);
  const double b2 = b * b;
  const double ct = std::sin(lat * DEG), st = std::cos(lat * DEG);  // of the geodetic colatitude
  const double one = a2 * st * st, two = b2 * ct * ct, three = one + two;
  const double rho = std::sqrt(three);
  const double r = std::sqrt(h * (h + 2.0 * rho) + (a2 * one + b2 * two) / three);
  const double cd = (h + rho) / r;
  const double sd = (a2 - b2) / rho * ct * st / r;
  const double cgc = ct * cd - st * sd, sgc = st * cd + ct * sd;  // geocentric colatitude
  const plasma::field_vector g = plasma::main_field(c, r, std::atan2(sgc, cgc), lon * DEG);
  return {g.x * cd + g.z * sd, g.y, g.z * cd - g.x * sd};
}

TEST(MainField, AgreesWithTheNoaaCalculatorWithin5nT) {
  // 2010-01-01, 5 km above the ellipsoid, a 10 x 20 degree grid to 80 degrees.
  const plasma::field_coefficients c = plasma::igrf_coefficients_at(2010.0);
  const auto rows = csv_rows("ncei_2010_5km.csv");
  ASSERT_GE(rows.size(), 300u);
  double worst = 0.0;
  for (const auto& row : rows) {
    const plasma::field_vector f = geodetic_field(c, row[0], row[1], 5.0);
    const double d[] = {f.x - row[2], f.y - row[3], f.z - row[4]};
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(std::fabs(d[k]), 5.0) << "component " << k << " at " << row[0] << " N " << row[1] << " E";
      worst = std::max(worst, std::fabs(d[k]));
    }
  }
  // The calculator rounds to 0.1 nT; the rest is its own arithmetic.
  EXPECT_LT(worst, 1.0);
}

TEST(MainField, YearsOutsideTheModelAreRefusedAndEpochsAreExact) {
  EXPECT_THROW(plasma::igrf_coefficients_at(1899.99), std::out_of_range);
  EXPECT_THROW(plasma::igrf_coefficients_at(2030.01), std::out_of_range);
  EXPECT_THROW(plasma::igrf_coefficients_at(NAN), std::out_of_range);
  // g(1, 0) of IGRF-14 at 1900, 2020 and (predicted) 2030.
  EXPECT_EQ(plasma::igrf_coefficients_at(1900.0).gh[0], -31543.0);
  EXPECT_EQ(plasma::igrf_coefficients_at(2020.0).gh[0], -29403.41);
  EXPECT_NEAR(plasma::igrf_coefficients_at(2022.5).gh[0],
              (plasma::igrf_coefficients_at(2020.0).gh[0] + plasma::igrf_coefficients_at(2025.0).gh[0]) / 2,
              1e-9);
}

// The dip the layers use, against the field's own components at 300 km
// computed here, and the modified dip against its definition
// tan(mu) = I / sqrt(cos phi), I in radians.
TEST(MainField, DipAndModifiedDipAt300km) {
  const plasma::field_coefficients c = plasma::igrf_coefficients_at(2018.4);
  const float points[][2] = {{147.192f, -29.326f}, {107.344f, 30.63f}, {18.467f, 57.954f}, {283.0f, -12.0f},
                             {0.0f, 0.0f}};
  for (const auto& p : points) {
    const plasma::field_vector b = plasma::main_field(c, 6378.135 + 300.0, (90.0 - p[1]) * DEG, p[0] * DEG);
    const double dip = std::atan(b.z / std::sqrt(b.x * b.x + b.y * b.y)) / DEG;
    const float got = plasma::igrf_dip(c, p[0], p[1]);
    EXPECT_NEAR(got, dip, 1e-4) << p[0] << " E " << p[1] << " N";
    const double mu = std::atan(dip * DEG / std::sqrt(std::cos(p[1] * DEG))) / DEG;
    EXPECT_NEAR(plasma::modified_dip(got, p[1]), mu, 2e-4);
  }
}

// The P.533 reference at its ten control points (two published paths). Its
// dip at 300 km is that of the IGRF near epoch 1965, not of the examples'
// years (2018 for the Sydney path: 3.3 degrees off over China): the epoch of
// the data the maps were fitted to. With that field and the CCIR foF2 maps,
// foF2 agrees within 0.4 % and M(3000)F2 within 0.1 % (tolerances 1 % and
// 0.5 %); the URSI maps with the dipole differ by 2.7 to 17.4 % in foF2.
TEST(MainField, CcirMapsWithTheIgrfReproduceTheP533ControlPoints) {
  const auto rows = csv_rows("p533_points.csv");
  ASSERT_EQ(rows.size(), 10u);
  plasma::model_options ccir;
  ccir.foF2_maps = plasma::foF2_map_set::ccir;
  ccir.field = plasma::field_model::igrf;
  ccir.year = 1965.0;
  const plasma::model_options text;
  const float activity_factor = 1.1f - 0.025f * (3.0f + 1.3f);
  double ursi_least = INFINITY, ursi_most = 0.0;
  plasma::map_scratch scratch;
  for (const auto& r : rows) {
    const float lat = static_cast<float>(r[3]), lon = static_cast<float>(r[4] < 0 ? r[4] + 360 : r[4]);
    SCOPED_TRACE(testing::Message() << lat << " N " << lon << " E");
    const plasma::date d = {static_cast<int>(r[1]), 15, static_cast<int>(r[0]), 0};
    const plasma::activity act = {static_cast<float>(r[2]), 3.0f};
    EXPECT_NEAR(plasma::igrf_dip(plasma::igrf_coefficients_at(1965.0), lon, lat), r[5], 0.35);
    const plasma::layer_set l = plasma::layer_parameters(lat, lon, d, act, scratch, ccir);
    EXPECT_NEAR(l.fo[2] / activity_factor / r[8], 1.0, 0.01);
    const plasma::layer_set u = plasma::layer_parameters(lat, lon, d, act, scratch, text);
    const double ursi = std::fabs(u.fo[2] / activity_factor / r[8] - 1.0);
    ursi_least = std::min(ursi_least, ursi);
    ursi_most = std::max(ursi_most, ursi);
  }
  EXPECT_GT(ursi_least, 0.02);
  EXPECT_GT(ursi_most, 0.15);
}

// M(3000)F2 of the maps (the same with either foF2 set) at the same points.
TEST(MainField, M3000OfTheMapsWithTheIgrfAgreesWithP533) {
  plasma::map_scratch scratch;
  for (const auto& r : csv_rows("p533_points.csv")) {
    const float lat = static_cast<float>(r[3]), lon = static_cast<float>(r[4] < 0 ? r[4] + 360 : r[4]);
    const float mu = plasma::modified_dip(plasma::igrf_dip(plasma::igrf_coefficients_at(1965.0), lon, lat), lat);
    const float w = static_cast<float>(std::min(r[2], 165.0) / 100.0);
    const float ut = static_cast<float>(r[0]);
    const int month = static_cast<int>(r[1]);
    const float m = (1.0f - w) * plasma::ccir_map(lon, lat, ut, month, mu, 1, scratch).m3000 +
                    w * plasma::ccir_map(lon, lat, ut, month, mu, 2, scratch).m3000;
    EXPECT_NEAR(m / r[6], 1.0, 0.005) << lat << " N " << lon << " E";
  }
}

}  // namespace
