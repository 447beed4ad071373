// Ray equations in the plane of propagation over a spherical Earth and their
// adaptive Runge-Kutta-Fehlberg 4(5) integration in steps of group path.
#pragma once

#include <bit>
#include <cstdint>

#include "interpolate_plasma.h"

namespace pellac {

// State: r (km), p = n sin(beta), theta (rad); with losses (RAY_STATE_LOSSES)
// also u = dr/de0 at fixed theta (km/rad), v = dp/de0 at fixed theta (1/rad)
// and the phase path P (km). The tube state (RAY_STATE_TUBE) carries the
// variations at fixed group path instead: dr/de0 (km/rad), dp/de0 (1/rad),
// P (km) and dtheta/de0, as values 4 to 7. A cut at fixed theta meets a
// near-vertical ray at a grazing angle, so u grows as 1/cos(beta) there and
// its equations carry 1/Q; the cut at fixed group path has no such factor.
inline constexpr int RAY_STATE_RAY = 3;
inline constexpr int RAY_STATE_LOSSES = 6;
inline constexpr int RAY_STATE_TUBE = 7;
inline constexpr int RAY_STATE_MAX = 7;

// interpolate_plasma with a memory of its last argument: the hop driver's
// density after a step is taken where the first stage of the next step is.
// Per trace; not shared between threads.
class plasma_probe {
 public:
  explicit plasma_probe(const density_grid& grid, overshoot rule = overshoot::zero_all)
      : grid_(grid), rule_(rule) {}

  plasma_sample operator()(double x, double h) {
    ++requests_;
    const std::uint64_t bx = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t bh = std::bit_cast<std::uint64_t>(h);
    if (!valid_ || bx != last_x_ || bh != last_h_) {
      ++evaluations_;
      last_ = interpolate_plasma(x, h, grid_, rule_);
      last_x_ = bx;
      last_h_ = bh;
      valid_ = true;
    }
    return last_;
  }

  const density_grid& grid() const { return grid_; }
  std::int64_t requests() const { return requests_; }        // calls asked for
  std::int64_t evaluations() const { return evaluations_; }  // interpolations done

 private:
  const density_grid& grid_;
  overshoot rule_;
  plasma_sample last_{};
  std::uint64_t last_x_ = 0, last_h_ = 0;
  bool valid_ = false;
  std::int64_t requests_ = 0, evaluations_ = 0;
};

// dy/dtau of the m (3 or 6) state values, with n^2 = 1 - X from the density at
// ground range EARTH_RADIUS_KM * theta and height r - EARTH_RADIUS_KM, f2 the
// squared frequency (MHz^2). The horizontal term uses sqrt((n^2 - p^2)^2 + 1e-10),
// real also where a stage overshoots into n^2 < p^2. m = RAY_STATE_TUBE: the
// variations at fixed group path, from the height derivatives of the ray
// equations (the grid gives no range derivative, so the horizontal gradient
// acts on the tube only through the ray itself).
void ray_derivatives(const double* y, int m, double f2, plasma_probe& medium, double* dydtau);

// Advances tau (km of group path) and y in place by one accepted step of the
// Fehlberg (1969) 4(5) pair, fifth-order advance. The error is measured on the
// theta rate alone, not scaled by the step; an attempt above `tolerance` is
// retried with its reduced step, and the fourth attempt is accepted whatever
// its error. `step` is read as the first trial and left as the step proposed
// by the accepted attempt, within [h_min, h_max]. tolerance must be below 1e20.
void rkf45_step(double& tau, double* y, int m, double& step, double tolerance, double h_min,
                double h_max, double f2, plasma_probe& medium);

// Precise step control of the same pair on the tube state (RAY_STATE_TUBE):
// the local error h * sum E_j k_j of every component against
// atol_i + 1e-8 max(|y_i|, |y_i,new|) (atol 1e-5 km for r, dr/de0 and P,
// 1e-5 km of ground range for theta and dtheta/de0, 1e-8 for p and dp/de0);
// variations that have overflowed leave the control. A rejected attempt retries
// with h * clamp(0.9 err^-1/4, 0.2, 0.9); an accepted one proposes
// h * clamp(0.9 err^-1/5, 0.2, 5), not above h after a rejection. At most 100
// attempts, never below PRECISE_MIN_STEP. `step` is read as the first trial
// (at most h_max) and left as the proposal; returns the accepted length.
inline constexpr double PRECISE_MIN_STEP = 1e-6;  // km of group path
double rkf45_precise_step(double& tau, double* y, double& step, double h_max, double f2,
                          plasma_probe& medium);

// One fifth-order advance of length h from y (the tube state) into y_new, without
// error control: the ground contact is found along it.
void rkf45_advance(const double* y, double h, double f2, plasma_probe& medium, double* y_new);

}  // namespace pellac
