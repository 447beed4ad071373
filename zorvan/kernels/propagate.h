// One split-step of the parabolic field march: advances the vertical field
// profile from the range plane xp to the plane xn over the terrain. The
// split-step Fourier method (Hardin and Tappert, SIAM Rev. 15, 1973) with
// the exact one-way kernel sqrt(k^2 - p^2) of the wide-angle form, the
// refraction as a phase screen on either side of the diffraction step, and
// the ground as the image of the profile weighted by its reflection (Levy,
// Parabolic Equation Methods for Electromagnetic Wave Propagation, IEE 2000,
// ch. 2 and 5).
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "environment.h"
#include "lookups.h"
#include "fft.h"
#include "numerics.h"

namespace zorvan {

// Truncation toward zero of a double to a signed index; NaN gives 0 and
// values beyond +-2^53 are clamped, so index arithmetic stays exact.
long long truncate_index(double v);

// Vertical sampling of the marched profile: Nz samples at (j - 0.5) dz above
// the datum, and FFT work arrays of N = 2^n samples (N >= 2 Nz).
struct vertical_grid {
  std::size_t samples = 0;  // Nz
  int fft_order = 0;        // n
  std::size_t fft_size = 0; // N
  double spacing = 0;       // dz, m
  double domain_height = 0; // m
};

// The FFT work arrays of the propagator and what repeats from step to step
// on one vertical grid: the height part of the refractive index at every
// sample height and the FFT plans. After a step, spectrum_a holds the
// downgoing field just above the ground in its first two samples.
struct propagation_workspace {
  std::vector<complex> spectrum_a;
  std::vector<complex> spectrum_b;

  // Sizes the arrays and fills the caches for one grid, frequency and
  // environment; propagate_plane does it on first use and again when one of
  // them changes. The environment must not change in place in between.
  void prepare(const vertical_grid& grid, double frequency_mhz, const environment& env);
  bool prepared_for(const vertical_grid& grid, double frequency_mhz,
                    const environment& env) const;
  const fft_plan& ground_plan(int order, int sign);

  // Per sample height (sample j at (j - 0.5) dz): the height part of the
  // refractive index; equal_profiles when both profiles agree at each.
  std::vector<height_refractivity> sample_heights;
  bool equal_profiles = false;
  std::vector<double> kappa;  // range wavenumber sqrt(k^2 - p^2) by kernel index, 0 if evanescent
  std::unique_ptr<fft_plan> forward, inverse;  // size N
  std::array<std::unique_ptr<fft_plan>, 31> ground_forward, ground_inverse;  // by log2 size
  std::vector<double> ground_window;  // ground-field window of window_half samples
  std::size_t window_half = 0;
  // The phase turn exp(-i theta) of each sample, theta = k times its
  // Simpson phase over the half step, for each half step: over a
  // range-independent atmosphere and regular steps the rule of a half step
  // and so its phases repeat from step to step, and where the rule changes
  // most thetas still repeat to the bit; either way the turn is taken from
  // here.
  struct phase_turns {
    std::vector<double> theta;
    std::vector<complex> turn;
    std::vector<std::uint64_t> generation;  // rule under which theta was found
    std::uint64_t current = 1;
    std::optional<simpson_rule> rule;
    void reset(std::size_t n);
    // Starts a half step: turns found under a rule of the same phases stay.
    void begin(const simpson_rule& r, bool equal_profiles);
    // The turns of samples [j0, j1) (0-based) under the rule of the half step.
    void fill(std::size_t j0, std::size_t j1, const height_refractivity* heights, double k) {
      for (std::size_t j = j0; j < j1; ++j) {
        if (generation[j] == current) continue;
        generation[j] = current;
        const double th = k * rule->phase(heights[j]);
        if (std::bit_cast<std::uint64_t>(th) == std::bit_cast<std::uint64_t>(theta[j])) continue;
        theta[j] = th;
        turn[j] = complex(std::cos(th), -std::sin(th));
      }
    }
  };
  std::array<phase_turns, 2> half_turns;
  std::vector<complex> smoothing;  // N values, scratch of the kernel smoothing and the image
  std::vector<std::vector<double>> kernel_scratch;  // per thread, of the kernel pieces
  std::vector<std::pair<std::size_t, std::size_t>> cleared;  // pieces of the profile array to clear
  // Spectrum of the refracted profile before the kernel product, and the
  // spectrum of a range within the step: N values each, used with step_rows.
  std::vector<complex> step_spectrum;
  std::vector<complex> row_spectrum;
  // Reflection of the image by vertical wavenumber (N values) for the
  // impedance and roughness of image_key; empty until first needed.
  std::vector<complex> image_filter;
  std::array<double, 3> image_key{};

  // Threads for the per-sample loops and the transforms; by default one, the
  // caller's. Results are the same bits on any pool.
  work_pool* pool = &work_pool::in_place();

 private:
  const environment* env_ = nullptr;
  std::size_t samples_ = 0;
  double spacing_ = 0;
  double domain_height_ = 0;
  double frequency_ = 0;
  int order_ = -1;
};

// Ground of a step whose image is reflected in the spectrum: each plane-wave
// component of the mirrored profile at its own grazing angle, with the
// impedance (as the marcher keeps it) and the rms roughness at mid-step.
struct image_reflection {
  complex impedance;
  double roughness;  // m
};

// The reflection by which the spectrum of the mirrored profile is
// multiplied, at FFT index i of N (wavenumber index min(i, N - i)).
complex image_reflection_at(std::size_t i, std::size_t N, double dz, double k,
                            const image_reflection& ground);

// Ranges strictly between the two planes of a step whose field is wanted
// too, in increasing order, and the samples (0-based, each below Nz) wanted
// there. propagate_plane leaves in profiles[r] (Nz values) the field at
// ranges[r] at those samples; the other samples are left as they were.
struct step_rows {
  std::vector<double> ranges;
  const std::vector<std::size_t>* samples = nullptr;
  std::vector<std::vector<complex>> profiles;
};

// The last parts of a step, which a caller may run within a parallel job
// of its own: the second half step of refraction into field_out, as pieces
// of samples (run(lo, hi) for every piece of [0, Nz) gives field_out), and
// the downgoing field just above the ground into the first two samples of
// spectrum_a, one piece (ground_field()). Both only read spectrum_b.
struct deferred_half_step {
  std::vector<complex>* field_out = nullptr;
  propagation_workspace* ws = nullptr;
  std::size_t valid0 = 0, valid1 = 0;  // 0-based [valid0, valid1): the samples it reaches
  long long mp = 0;  // profile index of the ground at the plane before
  const vertical_grid* grid = nullptr;
  carrier wave{};
  double D = 0, E = 0;  // m, ranges of the planes of the step
  void run(std::size_t lo, std::size_t hi) const;  // 0-based samples [lo, hi)
  void ground_field() const;
};

// Advances field_in (Nz samples at plane xp) to field_out (Nz samples at
// plane xn). ground_weights holds the ground reflection weight by height
// above the ground (Nz samples). frequency in MHz, lengths in metres;
// height_step is the length scale of the range integrals of the refractive
// index. ws is prepared for grid and env on first use. With image, the
// ground image is reflected in the spectrum instead of by ground_weights.
// With later, the second half step and the downgoing ground field are left
// there for the caller (field_out and the ground field are written only by
// its pieces); the rows are done either way.
void propagate_plane(std::vector<complex>& field_out, const std::vector<complex>& field_in,
                     double xp, double xn, const vertical_grid& grid, double frequency_mhz,
                     double height_step, const environment& env,
                     const std::vector<complex>& ground_weights, propagation_workspace& ws,
                     const image_reflection* image = nullptr, step_rows* rows = nullptr,
                     deferred_half_step* later = nullptr);

}  // namespace zorvan
