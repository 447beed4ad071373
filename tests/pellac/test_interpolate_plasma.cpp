#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "constants.h"
#include "interpolate_plasma.h"
#include "layer_grid.h"

namespace pellac {
namespace {

constexpr double DH = 2.0, DR = 10.0;
constexpr std::int32_t NR = 8, NH = 12;

// Heights and ranges inside, in the edge intervals and beyond the grid.
const double HEIGHTS[] = {0.0, 0.7, 3.1, 4.0, 9.5, 17.3, 19.0, 21.9, 23.0, 30.0};
const double RANGES[] = {0.0, 4.0, 10.0, 33.3, 55.0, 66.0, 70.0, 75.0, 90.0};

TEST(InterpolatePlasma, ConstantGridIsReproducedWithZeroDerivatives) {
  const density_grid grid = testing::uniform_grid(6.5, DH, DR, NR, NH);
  const double n = 6.5 * 6.5 / PLASMA_CONSTANT;
  for (double h : HEIGHTS)
    for (double x : RANGES) {
      const plasma_sample s = interpolate_plasma(x, h, grid);
      EXPECT_NEAR(s.n, n, 1e-13 * n) << "x " << x << " h " << h;
      EXPECT_NEAR(s.dn, 0.0, 1e-12 * n) << "x " << x << " h " << h;
      EXPECT_NEAR(s.d2n, 0.0, 1e-12 * n) << "x " << x << " h " << h;
    }
}

TEST(InterpolatePlasma, LinearDensityIsExactAlsoAtTheEdges) {
  const double slope = 2.5e4;  // cm^-3 per km
  std::vector<double> g(NH * NR);
  for (int j = 0; j < NR; ++j)
    for (int i = 0; i < NH; ++i) g[j * NH + i] = std::sqrt(slope * (i * DH) * PLASMA_CONSTANT);
  const density_grid grid(g, grid_geometry{0.0, DH, DR, NR, NH});
  for (double h : HEIGHTS)
    for (double x : RANGES) {
      const plasma_sample s = interpolate_plasma(x, h, grid);
      const double scale = slope * 30.0;  // largest density in the table
      EXPECT_NEAR(s.n, slope * h, 1e-12 * scale) << "x " << x << " h " << h;
      // Node rounding of the densities, amplified by the kernel.
      EXPECT_NEAR(s.dn, slope, 1e-12 * scale) << "x " << x << " h " << h;
      EXPECT_NEAR(s.d2n, 0.0, 1e-12 * scale) << "x " << x << " h " << h;
    }
  // Far beyond the last row and column the edge stencils still extrapolate
  // the line; fractions of order 100 amplify the node rounding by t^3.
  const std::pair<double, double> far[] = {{1000.0, 10.0}, {20.0, 500.0}, {-500.0, 300.0}};
  for (const auto& [x, h] : far) {
    const plasma_sample s = interpolate_plasma(x, h, grid);
    EXPECT_NEAR(s.n, slope * h, 1e-5 * slope * h) << "x " << x << " h " << h;
    EXPECT_NEAR(s.dn, slope, 1e-4 * slope) << "x " << x << " h " << h;
  }
}

TEST(InterpolatePlasma, InnerNodesGiveTheirValueAndOuterNodesAreExtrapolated) {
  const density_grid grid = testing::layered_grid({{5.0, 9.0, 3.0}}, DH, DR, NR, NH);
  for (std::int32_t i = 3; i <= NH - 3; ++i)
    for (std::int32_t j = 2; j <= NR - 2; ++j)
      EXPECT_EQ(interpolate_plasma((j - 1) * DR, (i - 1) * DH, grid).n, grid.at(i, j))
          << "row " << i << " column " << j;
  // Rows 1 and 2 lie in the extrapolated interval of the nearest full stencil.
  for (std::int32_t i : {1, 2}) EXPECT_NE(interpolate_plasma(20.0, (i - 1) * DH, grid).n, grid.at(i, 3));
}

TEST(InterpolatePlasma, BelowTheBaseIsFreeSpaceWithoutReadingTheGrid) {
  // A grid of NaN shows any read.
  const density_grid nan_grid(std::vector<double>(NH * NR, std::numeric_limits<double>::quiet_NaN()),
                              grid_geometry{0.0, DH, DR, NR, NH});
  for (double h : {-1e-300, -0.5, -1e300}) {
    const plasma_sample s = interpolate_plasma(20.0, h, nan_grid);
    EXPECT_EQ(s.n, 0.0);
    EXPECT_EQ(s.dn, 0.0);
    EXPECT_EQ(s.d2n, 0.0);
  }
  // The base itself is interpolated.
  EXPECT_TRUE(std::isnan(interpolate_plasma(20.0, 0.0, nan_grid).n));
  const density_grid grid = testing::uniform_grid(3.0, DH, DR, NR, NH);
  EXPECT_GT(interpolate_plasma(20.0, 0.0, grid).n, 0.0);
}

// Zero below row 7, 10 MHz from row 7 up: the cubic overshoots below the edge.
density_grid step_grid() {
  std::vector<double> g(NH * NR, 0.0);
  for (int j = 0; j < NR; ++j)
    for (int i = 6; i < NH; ++i) g[j * NH + i] = 10.0;
  return density_grid(std::move(g), grid_geometry{0.0, DH, DR, NR, NH});
}

TEST(InterpolatePlasma, NegativeOvershootIsClampedButAnExactZeroKeepsItsDerivatives) {
  const density_grid grid = step_grid();
  // Between rows 5 and 6 the kernel reaches the jump at row 7 and dips below 0.
  const plasma_sample dip = interpolate_plasma(20.0, 9.0, grid);
  EXPECT_EQ(dip.n, 0.0);
  EXPECT_EQ(dip.dn, 0.0);
  EXPECT_EQ(dip.d2n, 0.0);
  // At row 6 the density is exactly 0 while the central difference is not.
  const plasma_sample node = interpolate_plasma(20.0, 10.0, grid);
  EXPECT_EQ(node.n, 0.0);
  EXPECT_EQ(node.dn, grid.at(7, 3) / (2.0 * DH));
  EXPECT_EQ(node.d2n, grid.at(7, 3) / (DH * DH));
}

TEST(InterpolatePlasma, AnyArgumentKeepsTheStencilInsideTheGrid) {
  // Under the sanitizers an out-of-range index conversion or read fails here.
  const density_grid grid = testing::layered_grid({{5.0, 9.0, 3.0}}, DH, DR, NR, NH);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double extremes[] = {-inf, -1e300, -3e9, 3e9, 1e300, inf, nan};
  for (double v : extremes) {
    (void)interpolate_plasma(v, 10.0, grid);
    (void)interpolate_plasma(20.0, std::fabs(v), grid);
    (void)interpolate_plasma(v, std::fabs(v), grid);
  }
  EXPECT_TRUE(std::isnan(interpolate_plasma(20.0, nan, grid).n));
  EXPECT_TRUE(std::isnan(interpolate_plasma(nan, 10.0, grid).dn));
}

TEST(DensityGrid, RejectsGridsTheStencilWouldLeave) {
  const std::vector<double> values(NH * NR, 1.0);
  EXPECT_THROW(density_grid(values, grid_geometry{0.0, DH, DR, NR, 5}), std::invalid_argument);
  EXPECT_THROW(density_grid(values, grid_geometry{0.0, DH, DR, 3, NH}), std::invalid_argument);
  EXPECT_THROW(density_grid(std::vector<double>(NH * NR - 1, 1.0), grid_geometry{0.0, DH, DR, NR, NH}),
               std::invalid_argument);
  EXPECT_NO_THROW(density_grid(values, grid_geometry{0.0, DH, DR, NR, NH}));
}

}  // namespace
}  // namespace pellac
