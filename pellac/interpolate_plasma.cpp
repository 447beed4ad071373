#include "interpolate_plasma.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "constants.h"

namespace pellac {

density_grid::density_grid(std::vector<double> plasma_mhz, const grid_geometry& geometry)
    : geometry_(geometry), density_(std::move(plasma_mhz)) {
  if (geometry_.nh < MIN_GRID_ROWS || geometry_.nr < MIN_GRID_COLUMNS)
    throw std::invalid_argument("density_grid: the grid needs at least 6 rows and 4 columns");
  const std::size_t count =
      static_cast<std::size_t>(geometry_.nh) * static_cast<std::size_t>(geometry_.nr);
  if (density_.size() < count)
    throw std::invalid_argument("density_grid: fewer than nh * nr values");
  density_.resize(count);
  for (double& g : density_) g = g * g / PLASMA_CONSTANT;
}

namespace {

// trunc(u) + 1 clamped to [low, high] (low >= 1), decided on u itself so that
// only values inside the int range are converted: NaN and u < low - 1 give
// low, u >= high give high. Equal to clamping the integer trunc(u) + 1.
std::int32_t clamped_index(double u, std::int32_t low, std::int32_t high) {
  if (!(u >= static_cast<double>(low - 1))) return low;
  if (u >= static_cast<double>(high)) return high;
  return static_cast<std::int32_t>(u) + 1;
}

}  // namespace

plasma_sample interpolate_plasma(double x, double h, const density_grid& grid, overshoot rule) {
  const grid_geometry& geo = grid.geometry();
  if (h < geo.h0) return {};

  const double u = (h - geo.h0) / geo.dh;
  const std::int32_t i = clamped_index(u, 3, geo.nh - 3);
  const double g = u - static_cast<double>(i - 1);

  const double w = x / geo.dr;
  const std::int32_t j = clamped_index(w, 2, geo.nr - 2);
  const double t = w - static_cast<double>(j - 1);

  // Rows i-2 .. i+3 interpolated in range: r[0] is row i-2.
  const std::size_t nh = static_cast<std::size_t>(geo.nh);
  const double* col = grid.data() + static_cast<std::size_t>(i - 3) +
                      static_cast<std::size_t>(j - 2) * nh;
  double r[6];
  for (int k = 0; k < 6; ++k)
    r[k] = cubic_convolution(t, col[k], col[k + nh], col[k + 2 * nh], col[k + 3 * nh]);

  double n = cubic_convolution(g, r[1], r[2], r[3], r[4]);
  if (n < 0.0) {
    if (rule == overshoot::zero_all) return {};
    n = 0.0;
  }

  const double dn = cubic_convolution(g, r[2] - r[0], r[3] - r[1], r[4] - r[2], r[5] - r[3]) /
                    (2.0 * geo.dh);
  const double d2n = cubic_convolution(g, r[0] - 2.0 * r[1] + r[2], r[1] - 2.0 * r[2] + r[3],
                                       r[2] - 2.0 * r[3] + r[4], r[3] - 2.0 * r[4] + r[5]) /
                     (geo.dh * geo.dh);
  return {n, dn, d2n};
}

}  // namespace pellac
