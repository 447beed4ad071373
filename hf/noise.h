// Radio noise at the receiver (CCIR/ITU-R method): atmospheric noise from the
// CCIR coefficient maps, man-made noise by environment, galactic noise, and
// their combination. Noise factors Fa in dB above kT0b.
#pragma once

#include "method.h"

namespace hf {

enum class man_made_environment { city, residential, rural, quiet_rural };

// A noise factor with its upper and lower decile deviations (dB).
struct noise_term {
  double fa = 0.0;
  double upper = 0.0;
  double lower = 0.0;
};

// Atmospheric noise at the receiver for the month, UT t (h) and f (MHz).
noise_term atmospheric_noise(const geo_point& rx, int month, double t, double f);
noise_term man_made_noise(man_made_environment env, double f);
noise_term galactic_noise(double f);

struct noise_budget {
  noise_term atmospheric, man_made, galactic;
  double median_sum = 0.0;  // 10 log of the sum of the three median powers, dB above kT0b
  noise_term total;         // combined distribution: FamT, DuT, DlT
};
noise_budget noise_at(const geo_point& rx, int month, double t, double f, man_made_environment env);

// Signal-to-noise ratio (dB) of received power pr (dBW) in bandwidth b (Hz).
double signal_to_noise(double pr, const noise_budget& n, double bandwidth);
// Noise power (dBW) in bandwidth b (Hz) for a factor fa (dB above kT0b).
double noise_power(double fa, double bandwidth);

}  // namespace hf
