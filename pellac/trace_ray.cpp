#include "trace_ray.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "constants.h"
#include "ray_integration.h"

namespace pellac {

namespace {

// Spreading loss (dB) at a point of radius r, angular range theta, variation
// u and group path tau, with ray elevation a (rad): free-space loss over the
// ray-tube distance, or over a tenth of the group path where that is longer.
double free_space_loss(double tube, double tau, double f) {
  const double d = 0.1 * tau > tube ? 0.1 * tau : tube;
  const double ratio = WAVELENGTH_FACTOR_KM_MHZ / (f * FOUR_PI * d);
  return -10.0 * std::log10(ratio * ratio);
}

double spreading_loss(double r, double theta, double u, double tau, double a, double cos_e0,
                      double f) {
  const double tube = std::sqrt(std::fabs(r * std::sin(theta) * std::sin(a) * (u / std::tan(a)) / cos_e0));
  return free_space_loss(tube, tau, f);
}

// The same loss from the tube state y (variations at fixed group path) where
// n^2 = n2: the tube's width across the ray is the displacement
// (r dtheta/de0, dr/de0) projected on the normal of the ray direction
// (sqrt(Q), p). A tube whose variations have overflowed (a ray trapped in
// rough plasma spreads exponentially) has an unbounded loss.
double tube_loss(const double* y, double n2, double tau, double cos_e0, double f) {
  const double r = y[0], p = y[1];
  if (!(std::isfinite(y[3]) && std::isfinite(y[6]))) {
    const bool ray = std::isfinite(r) && std::isfinite(p) && std::isfinite(y[2]);
    return ray ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  }
  const double d = n2 - p * p;
  const double q = std::sqrt(d * d + 1e-10);
  const double sq = std::sqrt(q);
  const double width = (y[3] * sq - r * y[6] * p) / std::sqrt(q + p * p);
  return free_space_loss(std::sqrt(std::fabs(r * std::sin(y[2]) * width / cos_e0)), tau, f);
}

class recorder {
 public:
  recorder(ray_points& points, bool on) : points_(points), on_(on) {}
  bool has_room() const { return on_ && points_.point_count < MAX_POINTS; }
  void add(double tau, double phase, double loss, double range, double height) {
    points_.group_path.push_back(tau);
    points_.phase_path.push_back(phase);
    points_.loss.push_back(loss);
    points_.ground_range.push_back(range);
    points_.height.push_back(height);
    ++points_.point_count;
  }

 private:
  ray_points& points_;
  bool on_;
};

// Steps between two asks of the interrupt poll.
constexpr std::int64_t POLL_STEPS = 256;

// Ground contact of the precise mode: the length x in [0, h] of the step from
// y_prev whose end lies at height 0, by Newton on x (dr/dtau = p) kept inside
// the bracket by bisection, from the linear guess. y receives the landed
// state with r exactly the Earth radius; returns x. A NaN height after the
// step leaves y as it is and returns NaN.
constexpr double CONTACT_HEIGHT_TOLERANCE = 1e-10;  // km
constexpr int CONTACT_MAX_ITERATIONS = 100;

double land(const double* y_prev, double h, double height_before, double height_after, double f2,
            plasma_probe& medium, double* y) {
  // A state that is not a number (a degenerate launch) stays so, its group path too.
  if (std::isnan(height_after)) return height_after;
  double lo = 0.0, hi = h;  // height >= 0 at lo, <= 0 at hi
  double x = height_before > 0.0 ? h * (height_before / (height_before - height_after)) : 0.0;
  if (!(x >= lo && x <= hi)) x = 0.5 * (lo + hi);
  double z[RAY_STATE_MAX];
  for (int it = 0; it < CONTACT_MAX_ITERATIONS; ++it) {
    if (x == 0.0) {
      for (int i = 0; i < RAY_STATE_MAX; ++i) z[i] = y_prev[i];
    } else {
      rkf45_advance(y_prev, x, f2, medium, z);
    }
    const double height = z[0] - EARTH_RADIUS_KM;
    if (!(std::fabs(height) > CONTACT_HEIGHT_TOLERANCE)) break;
    if (height > 0.0)
      lo = x;
    else
      hi = x;
    double next = x - height / z[1];
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (next == x) break;
    x = next;
  }
  for (int i = 0; i < RAY_STATE_MAX; ++i) y[i] = z[i];
  y[0] = EARTH_RADIUS_KM;
  return x;
}

}  // namespace

ionosphere_band find_ionosphere_band(const density_grid& grid) {
  const grid_geometry& geo = grid.geometry();
  std::int32_t lowest = 0, highest = 0;  // 1-based rows; 0: none
  for (std::int32_t j = 1; j <= geo.nr; ++j)
    for (std::int32_t i = 1; i <= geo.nh; ++i)
      if (grid.at(i, j) != 0.0) {
        if (lowest == 0 || i < lowest) lowest = i;
        if (i > highest) highest = i;
      }
  ionosphere_band band;
  if (lowest == 0) return band;
  band.low = geo.h0 + static_cast<double>(lowest - 1 - 3) * geo.dh - 10.0;
  band.high = geo.h0 + static_cast<double>(highest - 1 + 3) * geo.dh + 10.0;
  return band;
}

traced_ray trace_hops(const trace_settings& s, const density_grid& grid,
                      const radioprop::interrupt_poll& poll) {
  const grid_geometry& geo = grid.geometry();
  const bool precise = s.mode == stepping::precise;
  traced_ray result;
  ray_points& points = result.points;
  recorder rec(points, s.record_points);
  plasma_probe medium(grid, precise ? overshoot::keep_slopes : overshoot::zero_all);

  // Launch.
  const double f = s.f;
  const double h_s = s.h_s;
  const double e0 = s.e0;
  const double top_height = (geo.h0 - 10.0) + static_cast<double>(geo.nh - 2) * geo.dh;
  const double f2 = f * f;
  const double n_start = medium(0.0, h_s).n;
  const double n0 = std::sqrt(1.0 - PLASMA_CONSTANT * n_start / f2);
  const bool with_losses = precise || f >= 0.0;
  const int m = precise ? RAY_STATE_TUBE : with_losses ? RAY_STATE_LOSSES : RAY_STATE_RAY;
  const double cos_e0 = std::cos(e0 / DEG_PER_RAD);
  // Largest step of the precise mode at height h.
  const double band_step = 4.0 * geo.dh < MAX_STEP ? 4.0 * geo.dh : MAX_STEP;
  auto largest_step = [&](double h) { return s.band.contains(h) ? band_step : MAX_STEP; };
  auto finish = [&](ray_ending ending) -> traced_ray {
    result.ending = ending;
    points.interpolation_requests = medium.requests();
    points.interpolations = medium.evaluations();
    return std::move(result);
  };

  double y[RAY_STATE_MAX] = {};
  y[0] = EARTH_RADIUS_KM + h_s;
  y[1] = n0 * std::sin(e0 / DEG_PER_RAD);
  y[2] = 0.0;
  if (with_losses) {
    y[3] = 0.0;
    y[4] = n0 * std::cos(e0 / DEG_PER_RAD);
    y[5] = 0.0;
  }
  if (rec.has_room()) rec.add(0.0, 0.0, 0.0, 0.0, h_s);
  double tau = 0.0;
  double tau_last = 0.0;
  double theta_h = 0.0;
  double h = h_s;

  double y_prev[RAY_STATE_MAX] = {};
  for (int hop = 1; hop <= s.max_hops; ++hop) {
    // Reference direction: the elevation at the hop start with n = 1.
    double alpha_last = DEG_PER_RAD * std::atan2(y[1], std::sqrt(std::fabs(1.0 - y[1] * y[1])));
    double step = precise ? largest_step(h) : MAX_STEP;
    double h_prev = INITIAL_HEIGHT_BEFORE;
    double tau_prev = tau;
    double apex_height = h, apex_range = EARTH_RADIUS_KM * y[2];
    double step_taken = 0.0;
    for (;;) {
      for (int i = 0; i < m; ++i) y_prev[i] = y[i];
      tau_prev = tau;
      if (precise)
        step_taken = rkf45_precise_step(tau, y, step, largest_step(h), f2, medium);
      else
        rkf45_step(tau, y, m, step, s.tolerance, MIN_STEP, MAX_STEP, f2, medium);
      if (++points.steps % POLL_STEPS == 0) poll.check();
      if (points.steps == s.max_steps) return finish(ray_ending::steps);
      const double h_before = h;
      h = y[0] - EARTH_RADIUS_KM;
      const double g = EARTH_RADIUS_KM * y[2];
      if (h > apex_height) {
        apex_height = h;
        apex_range = g;
      }

      if (rec.has_room()) {
        const double n = medium(g, h).n;
        const double beta =
            std::atan2(y[1], std::sqrt(std::fabs(1.0 - PLASMA_CONSTANT * n / f2 - y[1] * y[1])));
        // Direction measured from the horizontal of the hop's start point, degrees.
        const double alpha = DEG_PER_RAD * (theta_h - y[2] + beta);
        if ((tau - tau_last > PATH_STEP || std::fabs(alpha - alpha_last) > s.angle_step) &&
            h > MIN_RECORD_HEIGHT) {
          if (precise)
            rec.add(tau, y[5], tube_loss(y, 1.0 - PLASMA_CONSTANT * n / f2, tau, cos_e0, f), g, h);
          else if (with_losses)
            rec.add(tau, y[5],
                    spreading_loss(y[0], y[2], y[3], tau, std::fabs(alpha) / DEG_PER_RAD, cos_e0, f),
                    g, h);
          else
            rec.add(tau, 0.0, 0.0, g, h);
          tau_last = tau;
          alpha_last = alpha;
        }
      }
      if (h >= top_height || g >= s.range_limit)
        return finish(h >= top_height ? ray_ending::top : ray_ending::edge);
      if (!(h > 0.0)) {
        if (precise) {
          // Redo the last step to the length that lands on the ground.
          const double x = land(y_prev, step_taken, h_before, h, f2, medium, y);
          tau = tau_prev + x;
          h = 0.0;
        }
        break;
      }
      h_prev = h;
    }

    if (!precise) {
      // Ground contact: linear interpolation of the last step to height 0.
      const double w = h_prev / (h_prev - h);
      for (int i = 0; i < m; ++i) y[i] = y_prev[i] + w * (y[i] - y_prev[i]);
      tau = tau_prev + w * (tau - tau_prev);
    }
    theta_h = y[2];
    const double g_h = EARTH_RADIUS_KM * theta_h;
    hop_record contact{g_h, tau, 0.0, 0.0, apex_height, apex_range};
    if (precise) {
      contact.phase_path = y[5];
      contact.loss = tube_loss(y, 1.0 - PLASMA_CONSTANT * medium(g_h, 0.0).n / f2, tau, cos_e0, f);
    } else if (with_losses) {
      const double a = std::fabs(std::atan(y[1] / std::sqrt(std::fabs(1.0 - y[1] * y[1]))));
      contact.phase_path = y[5];
      contact.loss = spreading_loss(y[0], y[2], y[3], tau, a, cos_e0, f);
    }
    result.hops.push_back(contact);
    if (rec.has_room()) rec.add(tau, contact.phase_path, contact.loss, g_h, 0.0);
    // The variations reflect with the ray, whether or not the point was kept.
    if (precise) {
      // At fixed group path the neighbouring ray lands dtau = -(dr/de0)/p
      // later: r mirrors, and p takes the change of its rate over dtau.
      double rates[RAY_STATE_MAX];
      ray_derivatives(y, RAY_STATE_RAY, f2, medium, rates);
      y[4] = -y[4] + 2.0 * rates[1] * y[3] / y[1];
      y[3] = -y[3];
    } else if (with_losses) {
      y[4] = 2.0 * (1.0 - y[1] * y[1]) * y[3] / (y[0] * y[1]) - y[4];
      y[3] = -y[3];
    }
    y[1] = -y[1];  // specular reflection
    h = 0.0;
    if (!precise) h = y[0] - EARTH_RADIUS_KM;
  }
  return finish(ray_ending::hops);
}

ray_points trace_ray(double h_s, double e0, double f, double tolerance, double range_limit,
                     double angle_step, const density_grid& grid,
                     const radioprop::interrupt_poll& poll) {
  trace_settings s;
  s.h_s = h_s;
  s.e0 = e0;
  s.f = f;
  s.tolerance = tolerance;
  s.range_limit = range_limit;
  s.angle_step = angle_step;
  return trace_hops(s, grid, poll).points;
}

}  // namespace pellac
