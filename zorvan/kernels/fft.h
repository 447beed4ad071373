// Unitary radix-2 FFT of the propagator, plain and planned.
#pragma once

#include <cstddef>
#include <vector>

#include "complex_parts.h"
#include "units.h"
#include "work_pool.h"

namespace zorvan {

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
  // Either without the final reordering: value i of the transform is then
  // ordered_at(a, i), the same bits, for a reader of a few values.
  void execute_unordered(complex* a) const;
  void execute_unordered(complex* a, work_pool& pool) const;
  complex ordered_at(const complex* a, std::size_t i) const {
    return unit_.of(a[static_cast<std::size_t>(reversed_[i])]);
  }
  int log2_size() const { return m_; }
  int sign() const { return sign_; }

 private:
  int m_;
  int sign_;
  std::vector<complex> twiddles_;  // per stage (span N, N/2, ..., 2): w_1 .. w_H
  std::vector<int> reversed_;      // bit-reversed index of each i
  std::vector<int> tiles_;         // middle bits of the bit-reversal tile pairs
  parts::divisor unit_{1.0};       // division by sqrt(N)
  bool bounded_twiddles_ = false;  // every twiddle part within [-2, 2]

  static constexpr int TILE_BITS = 4;
  static constexpr std::size_t BLOCKS_PER_THREAD = 4;
  static constexpr std::size_t LOCAL = 4096;  // values of the early stages a thread holds at once
  void run(complex* a, work_pool* pool, const spectral_product* then, bool reordered = true) const;
  void pooled(complex* a, work_pool& pool, const spectral_product* then, std::size_t min_piece,
              bool reordered) const;
  void reorder(complex* a, std::size_t begin, std::size_t end, const spectral_product* then) const;
  std::size_t reorder_units() const;
  void stages(complex* a, int first_span, int last_span, std::size_t begin, std::size_t end,
              bool checked) const;
};

}  // namespace zorvan
