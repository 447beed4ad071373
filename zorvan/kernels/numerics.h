// Small numerical routines shared by the Zorvan kernels.
#pragma once

#include <utility>
#include <vector>

#include "environment.h"

namespace zorvan {

// exp(-x) I0(x), Abramowitz and Stegun 9.8.1 (x <= 3.75) and 9.8.2.
double scaled_bessel_i0(double x);

// Power gain of the antenna at an angle from the zenith (degrees), linear
// interpolation in pattern_gains; 1 for an isotropic antenna (pattern_count
// below 1e-5). A table of one entry gives that entry at every angle.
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

// In-place unitary radix-2 FFT of a[0 .. 2^m), sign +1 or -1: decimation in
// frequency with twiddles by recurrence from pi rounded to single precision,
// bit reversal, division by sqrt(N). m = 0 leaves a unchanged; m outside
// [0, 30] throws std::invalid_argument.
void unitary_fft(complex* a, int m, int sign);

// The same transform with the twiddles of one size and sign computed once, by
// the same recurrence, so that execute() gives the bits of unitary_fft.
class fft_plan {
 public:
  fft_plan(int m, int sign);
  void execute(complex* a) const;
  int log2_size() const { return m_; }
  int sign() const { return sign_; }

 private:
  int m_;
  int sign_;
  std::vector<complex> twiddles_;  // per stage (span N, N/2, ..., 2): w_1 .. w_H
  std::vector<std::pair<int, int>> swaps_;  // bit-reversal pairs i < r
  double scale_;                   // sqrt(N)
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
