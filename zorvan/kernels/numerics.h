// Small numerical routines shared by the Zorvan kernels.
#pragma once

#include <vector>

#include "environment.h"

namespace zorvan {

double scaled_bessel_i0(double x);
double pattern_gain(double angle_deg, const environment& env);
complex reference_field(double frequency_mhz, const environment& env);

struct ground_loss {
  double angle;  // rad
  double loss;   // dB
  complex normalised;
};
ground_loss ground_loss_angle(double frequency_mhz, complex f1, complex f2, double spacing,
                              const environment& env);

// In-place unitary radix-2 FFT of a[0 .. 2^m), sign +1 or -1.
void unitary_fft(complex* a, int m, int sign);

double simpson_phase(double z, double a, double e, double height_step, const environment& env);

}  // namespace zorvan
