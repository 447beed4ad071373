// Loss at a point from the two-ray field or from the marched range planes.
#include "point_loss.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kernels/numerics.h"

namespace zorvan {

namespace {

constexpr double LOSS_FLOOR = 4.999999980020986e-13;   // keeps log10 finite, ~246 dB
constexpr double BELOW_GROUND = 1.0000000116860974e-07;  // m: deeper output points are underground
constexpr double MARCH_CONE = 0.10000000149011612;     // slope above which planes are not used
constexpr double HIGH_ANTENNA = 0.25;                  // antenna clearance per range, same
constexpr double NEAR_RANGE = 0.10000000149011612;     // wavelengths, nearest two-ray range
constexpr double TINY_FIELD = 1e-40;                   // below: phase taken as 0

double phase_of(complex u) { return std::abs(u) <= TINY_FIELD ? 0.0 : std::atan2(u.imag(), u.real()); }

}  // namespace

point_context::point_context(double tx_height_, double frequency_mhz_, int polarisation_,
                             double height_step_, const environment& env_)
    : tx_height(tx_height_),
      frequency_mhz(frequency_mhz_),
      polarisation(polarisation_),
      height_step(height_step_),
      env(&env_) {
  reference = two_ray_reference(tx_height, frequency_mhz, env_, ws);
}

complex two_ray_reference(double tx_height, double frequency_mhz, const environment& env,
                          two_ray_workspace& ws) {
  const carrier c = carrier_at(frequency_mhz);
  const double lambda = c.lambda;
  const double k0 = c.k;
  const double d0 = 0.5 / k0;
  const two_ray_result r = two_ray_field(tx_height, 0, tx_height, d0, frequency_mhz, 0, env, ws);
  const double g1 = pattern_gain(90, env);
  const double g2 = pattern_gain(zenith_angle(-2 * tx_height, d0), env);
  return ray_amplitude(lambda, g1) * r.direct + ray_amplitude(lambda, g2) * r.reflected;
}

double loss_of(complex field, complex reference) {
  return -20 * std::log10(std::abs(field / reference) + LOSS_FLOOR);
}

point_result point_field(double x, double z, const point_context& ctx) {
  const complex e =
      antenna_field(ctx.tx_height, x, z, ctx.frequency_mhz, ctx.polarisation, *ctx.env, ctx.ws);
  return {loss_of(e, ctx.reference), e};
}

point_result point_loss(double x, double z, const plane_field& field,
                        const std::vector<double>& plane_ranges, int plane_count,
                        double output_height_step, const point_context& ctx,
                        const complex* solved) {
  if (plane_count < 0 || static_cast<std::size_t>(plane_count) > plane_ranges.size() ||
      plane_count > field.capacity)
    throw std::invalid_argument("point_loss: plane_count exceeds the plane list or the field");
  const environment& env = *ctx.env;
  const carrier c = carrier_at(ctx.frequency_mhz);
  const double lambda = c.lambda;
  const double k0 = c.k;
  const double h_t = ctx.tx_height;
  const double h_c = ground_height_at(x, env);

  // Largest plane k (1-based) with a range below x; the last pair beyond.
  int k = 0;
  bool marched = false;
  if (!(z < h_c - BELOW_GROUND)) {
    const auto first = plane_ranges.begin();
    k = static_cast<int>(std::lower_bound(first, first + plane_count, x) - first);
    if (k == plane_count) k = k - 1;
    marched = k >= 1 && z - h_t < MARCH_CONE * x && h_t - h_c < HIGH_ANTENNA * x;
  }
  if (!marched) return point_field(std::max(x, NEAR_RANGE * lambda), z, ctx);
  if (solved) return {loss_of(*solved, ctx.reference), *solved};

  const double r1 = plane_ranges[static_cast<std::size_t>(k - 1)];
  const double r2 = plane_ranges[static_cast<std::size_t>(k)];
  const double dr = r2 - r1;
  const double w1 = (r2 - x) / dr;
  const double w2 = (x - r1) / dr;

  // Nearest output height of the marched columns.
  const double sample = std::round(z / output_height_step);  // halves away from zero
  if (!(sample >= 0 && sample < field.heights))
    throw std::out_of_range("point_loss: height z lies outside the marched columns");
  const int n = static_cast<int>(sample);
  const double z_s = n * output_height_step;
  const complex u1 = field(k, n + 1);
  const complex u2 = field(k + 1, n + 1);

  // Refractive phase from plane k to plane k + 1 at the sample height, and
  // from plane k to the point at the point's height.
  const double phi_planes = k0 * simpson_phase(z_s, r1, r2, ctx.height_step, env);
  const double phi1 = phase_of(u1);
  const complex u2_turned = u2 * complex(std::cos(phi_planes), std::sin(phi_planes));
  const double phi2 = phase_of(u2_turned);
  const double amplitude = w2 * std::abs(u2) + w1 * std::abs(u1);
  const double phase = w2 * phi2 + w1 * phi1;
  const double phi_point = k0 * simpson_phase(z, r1, x, ctx.height_step, env);
  const double theta = phase - phi_point;
  const complex e(amplitude * std::cos(theta), amplitude * std::sin(theta));
  return {loss_of(e, ctx.reference), e};
}

}  // namespace zorvan
