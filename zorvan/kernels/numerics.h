// Small numerical routines shared by the Zorvan kernels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "environment.h"
#include "work_pool.h"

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

using radioprop::work_pool;

// What follows a transform, value by value once it is in place: the
// spectral product of a convolution, a[i] = (a[i] gain) by[i].
struct spectral_product {
  const complex* by;
  double gain;
};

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
  // The same bits, with the butterflies of a stage, the sub-transforms of
  // the later stages and the final reordering shared among the pool.
  void execute(complex* a, work_pool& pool) const;
  // Either, followed by the product (same bits as a separate loop after).
  void execute(complex* a, const spectral_product& then) const;
  void execute(complex* a, work_pool& pool, const spectral_product& then) const;
  int log2_size() const { return m_; }
  int sign() const { return sign_; }

 private:
  int m_;
  int sign_;
  std::vector<complex> twiddles_;  // per stage (span N, N/2, ..., 2): w_1 .. w_H
  std::vector<int> reversed_;      // bit-reversed index of each i
  std::vector<int> tiles_;         // middle bits of the bit-reversal tile pairs
  double scale_;                   // sqrt(N)
  bool bounded_twiddles_ = false;  // every twiddle part within [-2, 2]

  static constexpr int TILE_BITS = 4;
  void run(complex* a, work_pool* pool, const spectral_product* then) const;
  void pooled(complex* a, work_pool& pool, const spectral_product* then, std::size_t min_piece) const;
  void reorder(complex* a, std::size_t begin, std::size_t end, const spectral_product* then) const;
  std::size_t reorder_units() const;
  void stages(complex* a, int first_span, int last_span, std::size_t begin, std::size_t end,
              bool checked) const;
};

// Simpson phases of count heights over one range interval: out[i] is
// simpson_phase(h[i], a, e, height_step, env), bit for bit, with the profile
// bracket and the duct height found once per abscissa.
void simpson_phases(const height_refractivity* h, std::size_t count, double a, double e,
                    double height_step, const environment& env, double* out);

// Integral over range of the refractive index at height z from a to e
// (composite Simpson rule, about one interval pair per 10 height_step),
// metres.
double simpson_phase(double z, double a, double e, double height_step, const environment& env);
// The same with the height part of the index computed beforehand
// (refractivity_at_height(z)): identical bits.
double simpson_phase(const height_refractivity& at_height, double a, double e,
                     double height_step, const environment& env);

}  // namespace zorvan
