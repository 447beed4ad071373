// Loss in dB at a point, from the two-ray field or from the marched planes.
#pragma once

#include <vector>

#include "environment.h"
#include "lookups.h"
#include "march.h"
#include "kernels/two_ray.h"

namespace zorvan {

// What the point evaluations of one call share: the transmitter, the carrier,
// the environment and the two-ray reference (computed once).
struct point_context {
  point_context(double tx_height, double frequency_mhz, int polarisation, double height_step,
                const environment& env);
  double tx_height;
  double frequency_mhz;
  int polarisation;
  double height_step;
  const environment* env;
  complex reference;
  mutable two_ray_workspace ws;
};

struct point_result {
  double loss;  // dB
  complex field;
};

complex two_ray_reference(double tx_height, double frequency_mhz, const environment& env,
                          two_ray_workspace& ws);
double loss_of(complex field, complex reference);

point_result point_field(double x, double z, const point_context& ctx);
// solved: the marched field at this very point, when the march solved its
// row; it then takes the place of the interpolation between planes.
point_result point_loss(double x, double z, const plane_field& field,
                        const std::vector<double>& plane_ranges, int plane_count,
                        double output_height_step, const point_context& ctx,
                        const complex* solved = nullptr);

}  // namespace zorvan
