// Small numerical routines shared by the Zorvan kernels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "environment.h"
#include "lookups.h"
#include "work_pool.h"

namespace zorvan {

using radioprop::work_pool;

// exp(-x) I0(x), Abramowitz and Stegun 9.8.1 (x <= 3.75) and 9.8.2.
double scaled_bessel_i0(double x);
// The same for x > 3.75 (9.8.2, the series in 3.75 / x over sqrt(x)),
// where it needs no library call.
inline double scaled_bessel_i0_above(double x) {
  const double t = x / 3.75;
  const double u = 1 / t;
  const double u2 = u * u, u3 = u2 * u, u4 = u3 * u, u5 = u4 * u, u6 = u5 * u, u7 = u6 * u,
               u8 = u7 * u;
  // The u^3 coefficient is 0.00157565 in single precision.
  return (0.39894228 + 0.01328592 * u + 0.00225319 * u2 - 0.0015756499487906694 * u3 +
          0.00916281 * u4 - 0.02057706 * u5 + 0.02635537 * u6 - 0.01647633 * u7 +
          0.00392377 * u8) /
         std::sqrt(x);
}

// Reduction of the coherent reflection by a rough surface of rms height
// sigma at grazing angle psi: with x = g^2 / 2, g = 2 k sigma sin(psi), the
// factor exp(-x) I0(x) of Miller, Brown and Vegh (IEE Proc. 131 H, 1984),
// kept above 1 % (single-precision weights 0.99 and 0.01).
inline constexpr double ROUGH_WEIGHT = 0.9900000095367432;
inline constexpr double ROUGH_FLOOR = 0.009999999776482582;
inline double roughness_factor(double x) { return ROUGH_WEIGHT * scaled_bessel_i0(x) + ROUGH_FLOOR; }

// Power gain of the antenna at an angle from the zenith (degrees), linear
// interpolation in pattern_gains; 1 for an isotropic antenna (pattern_count
// 0). A table of one entry gives that entry at every angle.
double pattern_gain(double angle_deg, const environment& env);

// Direct field of the source at lambda / (4 pi): the 0 dB level of the
// ground-level losses.
complex reference_field(double frequency_mhz, const environment& env);

struct ground_loss {
  double angle;  // rad, arrival angle from the two samples
  double loss;   // dB against reference_field
  complex normalised;
};
// Loss and arrival angle from the field at two heights spacing metres apart
// (f1 the lower). Zero fields give NaN for the angle and about 246 dB.
ground_loss ground_loss_angle(double frequency_mhz, complex f1, complex f2, double spacing,
                              const environment& env);

// The Simpson rule of simpson_phase over one range interval [a, e], with
// the profile bracket and the duct height found once per abscissa:
// phase(h) is simpson_phase(h, a, e, height_step, env), bit for bit.
class simpson_rule {
 public:
  simpson_rule(double a, double e, double height_step, const environment& env);
  double phase(const height_refractivity& h) const;
  // True when phase() gives the same bits as o's for every height: the same
  // weights and range parts at every abscissa. With equal_profiles (the two
  // profiles the same at every height in question) the profile weight t
  // counts by its sign only. False for a rule with too many abscissas to hold.
  bool same_phases(const simpson_rule& o, bool equal_profiles) const;

 private:
  struct node {
    range_refractivity r;
    double weight;
  };
  std::vector<node> nodes_;  // empty: integrated height by height
  double a_, e_, height_step_;
  const environment* env_;
};

// Integral over range of the refractive index at height z from a to e
// (composite Simpson rule, about one interval pair per 10 height_step),
// metres.
double simpson_phase(double z, double a, double e, double height_step, const environment& env);
// The same with the height part of the index computed beforehand
// (refractivity_at_height(z)): identical bits.
double simpson_phase(const height_refractivity& at_height, double a, double e,
                     double height_step, const environment& env);

}  // namespace zorvan
