// Small numerical routines shared by the Zorvan kernels.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <thread>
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

// Threads for independent per-sample work, created once and reused: a job
// runs in pieces at once and returns when every piece is done. Each element
// is computed by the same arithmetic as in a plain loop, so results do not
// depend on the number of threads.
class work_pool {
 public:
  // hardware_concurrency, at most 8, at least 1.
  static unsigned default_threads();
  explicit work_pool(unsigned threads = default_threads());
  ~work_pool();
  work_pool(const work_pool&) = delete;
  work_pool& operator=(const work_pool&) = delete;

  unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // body(part, parts) for part = 0 .. parts - 1; more parts than threads()
  // throw std::invalid_argument. An exception of a part is rethrown here
  // once all parts are done.
  template <class Body>
  void for_parts(unsigned parts, Body&& body) {
    if (parts > threads()) throw std::invalid_argument("work_pool: more parts than threads");
    if (parts <= 1) {
      body(0u, 1u);
      return;
    }
    struct job {
      Body* body;
      unsigned parts;
    } j{&body, parts};
    dispatch(parts, [](void* c, unsigned part) {
      const job& jj = *static_cast<const job*>(c);
      (*jj.body)(part, jj.parts);
    }, &j);
  }

  // body(begin, end) over contiguous pieces of [0, n), none shorter than
  // min_piece unless n is.
  template <class Body>
  void for_range(std::size_t n, std::size_t min_piece, Body&& body) {
    const std::size_t most = min_piece > 0 ? n / min_piece : n;
    const unsigned parts = static_cast<unsigned>(std::min<std::size_t>(threads(), std::max<std::size_t>(most, 1)));
    for_parts(parts, [&](unsigned part, unsigned count) {
      body(n * part / count, n * (part + 1) / count);
    });
  }

 private:
  using call_type = void (*)(void*, unsigned);
  void dispatch(unsigned parts, call_type call, void* context);
  void work(unsigned index);

  std::vector<std::thread> workers_;
  std::atomic<unsigned> generation_{0};
  std::atomic<unsigned> pending_{0};
  std::atomic<bool> stop_{false};
  call_type call_ = nullptr;
  void* context_ = nullptr;
  unsigned parts_ = 0;
  std::vector<std::exception_ptr> failures_;  // by part, of the running job
};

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
