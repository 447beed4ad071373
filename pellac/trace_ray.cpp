#include "trace_ray.h"

#include <cmath>

#include "constants.h"
#include "ray_integration.h"

namespace pellac {

namespace {

// Spreading loss (dB) at a point of radius r, angular range theta, variation
// u and group path tau, with ray elevation a (rad): free-space loss over the
// ray-tube distance, or over a tenth of the group path where that is longer.
double spreading_loss(double r, double theta, double u, double tau, double a, double cos_e0,
                      double f) {
  const double tube = std::sqrt(std::fabs(r * std::sin(theta) * std::sin(a) * (u / std::tan(a)) / cos_e0));
  const double d = 0.1 * tau > tube ? 0.1 * tau : tube;
  const double ratio = WAVELENGTH_FACTOR_KM_MHZ / (f * FOUR_PI * d);
  return -10.0 * std::log10(ratio * ratio);
}

class recorder {
 public:
  explicit recorder(ray_points& points) : points_(points) {
    points_.group_path.reserve(MAX_POINTS);
    points_.phase_path.reserve(MAX_POINTS);
    points_.loss.reserve(MAX_POINTS);
    points_.ground_range.reserve(MAX_POINTS);
    points_.height.reserve(MAX_POINTS);
  }
  bool has_room() const { return points_.point_count < MAX_POINTS; }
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
};

}  // namespace

ray_points trace_ray(double h_s, double e0, double f, double tolerance, double range_limit,
                     double angle_step, const density_grid& grid) {
  const grid_geometry& geo = grid.geometry();
  ray_points points;
  recorder rec(points);
  plasma_probe medium(grid);

  // Launch.
  const double top_height = (geo.h0 - 10.0) + static_cast<double>(geo.nh - 2) * geo.dh;
  const double f2 = f * f;
  const double n_start = interpolate_plasma(0.0, h_s, grid).n;
  const double n0 = std::sqrt(1.0 - PLASMA_CONSTANT * n_start / f2);
  const bool with_losses = f >= 0.0;
  const int m = with_losses ? RAY_STATE_MAX : RAY_STATE_RAY;
  const double cos_e0 = std::cos(e0 / DEG_PER_RAD);

  double y[RAY_STATE_MAX] = {};
  y[0] = EARTH_RADIUS_KM + h_s;
  y[1] = n0 * std::sin(e0 / DEG_PER_RAD);
  y[2] = 0.0;
  if (with_losses) {
    y[3] = 0.0;
    y[4] = n0 * std::cos(e0 / DEG_PER_RAD);
    y[5] = 0.0;
  }
  rec.add(0.0, 0.0, 0.0, 0.0, h_s);
  double tau = 0.0;
  double tau_last = 0.0;
  double theta_h = 0.0;

  double y_prev[RAY_STATE_MAX] = {};
  for (int hop = 1; hop <= MAX_HOPS; ++hop) {
    // Reference direction: the elevation at the hop start with n = 1.
    double alpha_last = DEG_PER_RAD * std::atan2(y[1], std::sqrt(std::fabs(1.0 - y[1] * y[1])));
    double step = MAX_STEP;
    double h_prev = INITIAL_HEIGHT_BEFORE;
    double tau_prev = tau;
    double h = 0.0;
    for (;;) {
      for (int i = 0; i < m; ++i) y_prev[i] = y[i];
      tau_prev = tau;
      rkf45_step(tau, y, m, step, tolerance, MIN_STEP, MAX_STEP, f2, medium);
      ++points.steps;
      h = y[0] - EARTH_RADIUS_KM;
      const double g = EARTH_RADIUS_KM * y[2];

      const double n = medium(g, h).n;
      const double beta =
          std::atan2(y[1], std::sqrt(std::fabs(1.0 - PLASMA_CONSTANT * n / f2 - y[1] * y[1])));
      // Direction measured from the horizontal of the hop's start point, degrees.
      const double alpha = DEG_PER_RAD * (theta_h - y[2] + beta);

      if (rec.has_room() && (tau - tau_last > PATH_STEP || std::fabs(alpha - alpha_last) > angle_step) &&
          h > MIN_RECORD_HEIGHT) {
        if (with_losses)
          rec.add(tau, y[5],
                  spreading_loss(y[0], y[2], y[3], tau, std::fabs(alpha) / DEG_PER_RAD, cos_e0, f),
                  g, h);
        else
          rec.add(tau, 0.0, 0.0, g, h);
        tau_last = tau;
        alpha_last = alpha;
      }
      if (h >= top_height || g >= range_limit) {
        points.interpolation_requests = medium.requests();
        points.interpolations = medium.evaluations();
        return points;
      }
      if (!(h > 0.0)) break;
      h_prev = h;
    }

    // Ground contact: linear interpolation of the last step to height 0.
    const double w = h_prev / (h_prev - h);
    for (int i = 0; i < m; ++i) y[i] = y_prev[i] + w * (y[i] - y_prev[i]);
    tau = tau_prev + w * (tau - tau_prev);
    theta_h = y[2];
    const double g_h = EARTH_RADIUS_KM * theta_h;
    if (rec.has_room()) {
      if (with_losses) {
        const double a = std::fabs(std::atan(y[1] / std::sqrt(std::fabs(1.0 - y[1] * y[1]))));
        rec.add(tau, y[5], spreading_loss(y[0], y[2], y[3], tau, a, cos_e0, f), g_h, 0.0);
      } else {
        rec.add(tau, 0.0, 0.0, g_h, 0.0);
      }
    }
    // The variations reflect with the ray, whether or not the point was kept.
    if (with_losses) {
      y[4] = 2.0 * (1.0 - y[1] * y[1]) * y[3] / (y[0] * y[1]) - y[4];
      y[3] = -y[3];
    }
    y[1] = -y[1];  // specular reflection
  }
  points.interpolation_requests = medium.requests();
  points.interpolations = medium.evaluations();
  return points;
}

}  // namespace pellac
