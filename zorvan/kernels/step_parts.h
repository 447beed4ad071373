// The jobs of one split step, shared by the files of the propagator: the
// spectral kernel (spectral_kernel.cpp), the two half steps of refraction
// (half_steps.cpp), and the convolution, the ground and the fields within
// the step (propagate.cpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "propagate.h"

namespace zorvan::step {

// Loops over independent samples, split among the workspace's threads.
template <class Body>
void each(work_pool& pool, std::size_t n, Body&& body) {
  constexpr std::size_t MIN_PIECE = 512;
  pool.for_pieces(n, pool.piece_for(n, MIN_PIECE), [&](unsigned, std::size_t lo, std::size_t hi) { body(lo, hi); });
}

// The spectral kernel of the steps from range D: at a range e, the exact
// one-way propagator of each vertical wavenumber relative to the carrier,
// mirrored (v[N - 1 - j] = v[j]) and smoothed twice by a cyclic
// [1/4, 1/2, 1/4] pass.
struct spectral_kernel {
  spectral_kernel(propagation_workspace& ws, const vertical_grid& grid, double k, double D);

  // The kernel of D..e into v (N values), in one parallel job with
  // extra(part, t) for t below extra_count as further pieces of that job.
  template <class Extra>
  void build(std::vector<complex>& v, double e, std::size_t extra_count, Extra&& extra) const;

  // Raw values at components [k0, k1) into raw; scratch: 3 (k1 - k0) doubles.
  void raw_values(double e, complex turn, std::size_t k0, std::size_t k1, double* raw, double* scratch) const;
  // The twice smoothed kernel at components [max(lo, 2), hi) and their mirrors.
  void piece(std::vector<complex>& v, double e, complex turn, std::size_t lo, std::size_t hi,
             std::vector<double>& scratch) const;
  // Components 0, 1, N - 2 and N - 1, where the passes wrap around.
  void ends(std::vector<complex>& v, double e, complex turn) const;
  // Below MIN_FUSED the kernel is built and smoothed in separate passes.
  void unfused(std::vector<complex>& v, double e, complex turn) const;
  static constexpr std::size_t MIN_FUSED = 8;

  propagation_workspace& ws;
  const std::size_t N, half;
  const double k, D, root_n;
};

template <class Extra>
void spectral_kernel::build(std::vector<complex>& v, double e, std::size_t extra_count, Extra&& extra) const {
  const double carrier = k * (e - D);
  const complex turn(std::cos(carrier), std::sin(carrier));
  if (N < MIN_FUSED) {
    unfused(v, e, turn);
    for (std::size_t t = 0; t < extra_count; ++t) extra(0u, t);
    return;
  }
  work_pool& pool = *ws.pool;
  const std::size_t width = pool.piece_for(half, 512);
  const std::size_t kernel_pieces = (half + width - 1) / width;
  pool.for_pieces(kernel_pieces + extra_count, 1, [&](unsigned part, std::size_t f, std::size_t l) {
    for (std::size_t t = f; t < l; ++t) {
      if (t < kernel_pieces)
        piece(v, e, turn, t * width, std::min(half, (t + 1) * width), ws.kernel_scratch[part]);
      else
        extra(part, t - kernel_pieces);
    }
  });
  ends(v, e, turn);
}

// The valid samples of a half step are one run: its ends, 1-based (none:
// first > last).
struct sample_run {
  long long first, last;
  bool empty() const { return first > last; }
};

// First half step at the plane before (ground at profile index mp, height
// hp): samples j with (j - 0.5) dz > hp and 1 <= j - mp <= Nz.
sample_run first_half_run(const vertical_grid& grid, long long mp, double hp);
// Second half step at the next plane (ground at index mn): samples q > mn
// whose source lies within the array.
sample_run second_half_run(const vertical_grid& grid, long long mp, long long mn);

// Starts a half step over run: its Simpson rule from `from` to the middle of
// D..E, set up once for all its samples. The index lookups check the
// environment here, before the threads run.
void start_half_step(const sample_run& run, propagation_workspace::phase_turns& turns, double from,
                     double D, double E, double height_step, const environment& env, bool equal_profiles);

// The first half step of refraction: field_in turned by the phase of each
// sample into the refracted profile spectrum_b, at r = j - mp, and without
// image its ground image weighted by ground_weights at the top of the
// array, N - r. run(lo, hi) does the samples of [lo, hi) (0-based).
struct first_half_step {
  const std::vector<complex>& field_in;
  const std::vector<complex>& ground_weights;
  propagation_workspace& ws;
  sample_run samples;
  long long mp;
  std::size_t N;
  double k;
  bool image;  // the image is reflected in the spectrum instead
  void run(std::size_t lo, std::size_t hi) const;
};

// The pieces of the refracted profile (N values) that the first half step
// does not write, in order, at most 4096 values each: they are cleared in
// the job that writes the others.
void cleared_pieces(const sample_run& firsts, long long mp, std::size_t N, bool image,
                    std::vector<std::pair<std::size_t, std::size_t>>& cleared);

// Range of the middle of a step, where the two half steps of refraction meet.
inline double middle_of(double D, double E) { return (D + E) / 2.0; }

}  // namespace zorvan::step
