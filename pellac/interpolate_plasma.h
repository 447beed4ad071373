// Electron density and its height derivatives from a plasma-frequency grid,
// by two-dimensional cubic convolution (Keys 1981, kernel parameter -0.5).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellac {

// Row i (1..nh) of the grid lies at height h0 + (i - 1) * dh km, column j
// (1..nr) at ground range (j - 1) * dr km.
struct grid_geometry {
  double h0 = 0.0;  // base height, km
  double dh = 0.0;  // height step, km
  double dr = 0.0;  // range step, km
  std::int32_t nr = 0;
  std::int32_t nh = 0;
};

inline constexpr std::int32_t MIN_GRID_ROWS = 6;     // height stencil of interpolate_plasma
inline constexpr std::int32_t MIN_GRID_COLUMNS = 4;  // range stencil

// The grid as electron density N = g^2 / PLASMA_CONSTANT (cm^-3), converted once
// from the plasma frequencies g (MHz), nh x nr column-major. Interpolating the
// converted grid gives the same bits as converting each stencil value on use.
class density_grid {
 public:
  // Takes the plasma frequencies and converts them in place. Throws
  // std::invalid_argument when nh < 6, nr < 4 or fewer than nh * nr values
  // are given, so that no stencil can leave the storage.
  density_grid(std::vector<double> plasma_mhz, const grid_geometry& geometry);

  const grid_geometry& geometry() const { return geometry_; }
  // Density at row i, column j (1-based).
  double at(std::int32_t i, std::int32_t j) const {
    return density_[static_cast<std::size_t>(i - 1) +
                    static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(geometry_.nh)];
  }
  const double* data() const { return density_.data(); }

 private:
  grid_geometry geometry_;
  std::vector<double> density_;
};

struct plasma_sample {
  double n = 0.0;    // electron density, cm^-3
  double dn = 0.0;   // dN/dh, cm^-3 per km
  double d2n = 0.0;  // d2N/dh2, cm^-3 per km^2
};

// What a negative interpolated density (cubic overshoot below a sharp layer
// base) becomes: (0, 0, 0), or a density of 0 that keeps both height
// derivatives, which leaves no first-order error in dh below the base.
enum class overshoot { zero_all, keep_slopes };

// Four-point cubic convolution between p1 (t = 0) and p2 (t = 1) of equally
// spaced values; also used for t outside [0, 1] (extrapolation at the edges).
inline double cubic_convolution(double t, double p0, double p1, double p2, double p3) {
  return p1 + t * 0.5 * (p2 - p0) + t * t * (p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3) +
         t * t * t * (1.5 * (p1 - p2) + 0.5 * (p3 - p0));
}

// N, dN/dh and d2N/dh2 at ground range x (km) and height h (km). Six rows are
// read so that the central first and second differences of the four rows of
// the kernel are available; the derivatives are the kernel applied to them.
// The stencil is clamped into the grid, so any x and h (also NaN or infinite)
// read only grid values; near and beyond the edges the nearest full stencil is
// extrapolated. Below h0 the result is (0, 0, 0); a negative interpolated
// density (cubic overshoot) is returned as (0, 0, 0) too, or with its
// derivatives kept under overshoot::keep_slopes.
plasma_sample interpolate_plasma(double x, double h, const density_grid& grid,
                                 overshoot rule = overshoot::zero_all);

}  // namespace pellac
