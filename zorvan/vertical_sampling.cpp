// Vertical sampling of the march: the spacing of the profile samples and the
// size of the FFT that carries them with their ground image.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "march.h"
#include "out_of_memory.h"

namespace zorvan {

namespace {

// Share of the height step the spacing resolves, a fifth in single precision.
constexpr double HEIGHT_STEP_SHARE = 0.20000000298023224;
constexpr double LN2 = 0.6931471805599453;
// Taken off log2 of the sample count (1e-5 in single precision), so that a
// count that is a power of two is not rounded up.
constexpr double LOG2_SLACK = 9.999999747378752e-06;

}  // namespace

vertical_grid vertical_sampling(double domain_height, double lambda, double height_step,
                                double range_step, double agl) {
  double d = std::min(lambda / 2.0, HEIGHT_STEP_SHARE * height_step);
  d = std::max(d, 0.125 * lambda * range_step / std::max(agl, height_step));
  d = std::min(d, 0.25 * std::sqrt(range_step * lambda));
  // Steep components near a low antenna would fold back above lambda / 2.
  d = std::min(d, lambda / 2.0);

  const double count = std::trunc(domain_height / d) + 1.0;
  // About 20 complex values of working storage per sample (profiles, spectra, weights).
  if (count > static_cast<double>(MAX_PROFILE_SAMPLES))
    throw radioprop::out_of_memory("out of memory: the march needs " +
                                   radioprop::whole_number(count) + " samples a plane, more than " +
                                   std::to_string(MAX_PROFILE_SAMPLES) +
                                   radioprop::about_gigabytes(count * 320.0));
  vertical_grid g;
  // Two samples at least: the spacing divides by the count less one.
  g.samples = static_cast<std::size_t>(std::max<long long>(truncate_index(count), 2));
  g.fft_order = static_cast<int>(
      truncate_index(std::log(static_cast<double>(g.samples)) / LN2 - LOG2_SLACK) + 2);
  g.fft_size = std::size_t{1} << g.fft_order;
  g.domain_height = domain_height;
  g.spacing = domain_height / static_cast<double>(g.samples - 1);
  return g;
}

}  // namespace zorvan
