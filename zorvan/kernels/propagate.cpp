// One split step of the march, from its jobs: the spectral kernel and the
// first half step of refraction in one parallel job, the convolution, the
// second half step, and the ground and the fields within the step.
#include "propagate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "complex_parts.h"
#include "numerics.h"
#include "step_parts.h"
#include "units.h"

namespace zorvan {

long long truncate_index(double v) {
  if (!(v == v)) return 0;
  const double limit = 9007199254740992.0;  // 2^53
  return static_cast<long long>(std::trunc(std::clamp(v, -limit, limit)));
}

namespace {

constexpr double LN2_SINGLE = 0.6931471824645996;  // ln 2 held in single precision
constexpr double CURVATURE_RANGE = 200000.0;       // m: beyond it the flat-ground field is kept
// Exponent of the raised cosine of the ground-field window, 0.01 in single
// precision: a nearly flat window with a steep edge.
constexpr double GROUND_TAPER_POWER = 0.009999999776482582;
using parts::mul;
using parts::scale;

// Range wavenumber of the kernel component at vertical wavenumber p:
// real part of the principal root, 0 for evanescent components.
double kappa_of(double k, double p) { return std::sqrt(complex(k * k - p * p, 0.0)).real(); }

// Window of the downgoing ground-field filter at offset i of h samples.
// A window of one sample (h = 1) passes everything.
double ground_taper(double i, std::size_t h) {
  if (h <= 1) return 1.0;
  return std::pow((std::cos(PI * i / static_cast<double>(h - 1)) + 1.0) / 2.0, GROUND_TAPER_POWER);
}

// Phase curvature of a short range step over flat ground: cos(k z^2 / 2E),
// left out beyond CURVATURE_RANGE.
double curvature_factor(double k, double zq, double E) {
  return std::cos(k * (zq * zq) / (2.0 * E));
}

// Separates the field travelling down towards the ground just above it:
// windows the lowest samples and their image, keeps one side of their
// spectrum and transforms back. Leaves the result in spectrum_a.
void downgoing_ground_field(propagation_workspace& ws, const vertical_grid& grid, double k,
                            double lambda, double D, double E) {
  std::vector<complex>& a = ws.spectrum_a;
  const std::vector<complex>& b = ws.spectrum_b;
  const std::size_t N = grid.fft_size;
  const double dz = grid.spacing;

  const double order = std::log(400.0 * std::sqrt(lambda * (E - D))) / LN2_SINGLE;
  long long w = truncate_index(order);
  w = std::clamp<long long>(w, 0, grid.fft_order);
  const std::size_t x = std::size_t{1} << w;
  const std::size_t h = x / 2;
  const bool curved = E < CURVATURE_RANGE;
  if (h == 0) {
    // A step too short to separate anything: no downgoing field, rather
    // than the kernel left in the array.
    a[0] = 0.0;
    a[1] = 0.0;
    return;
  }
  if (ws.window_half != h) {
    ws.ground_window.resize(h);
    for (std::size_t i = 0; i < h; ++i) ws.ground_window[i] = ground_taper(static_cast<double>(i), h);
    ws.window_half = h;
  }
  const std::vector<double>& window = ws.ground_window;

  for (std::size_t q = 1; q <= h; ++q) {
    double t = window[q - 1];
    double u = q == h ? 0.0 : t;
    if (curved) {
      const double c = curvature_factor(k, static_cast<double>(q - 1) * dz, E);
      t *= c;
      u *= c;
    }
    a[q - 1] = scale(b[q - 1], t);
    a[x - q] = scale(b[N - q], u);
  }
  ws.ground_plan(static_cast<int>(w), +1).execute(a.data());
  for (std::size_t m = 1; m + 1 <= h; ++m) {
    a[x - m - 1] = scale(a[x - m - 1], window[m]);
    a[m] = 0.0;
  }
  a[x - 1] = scale(a[x - 1], window[0]);
  ws.ground_plan(static_cast<int>(w), -1).execute(a.data());
  if (curved) {
    for (std::size_t q = 1; q <= h; ++q)
      a[q - 1] = scale(a[q - 1], curvature_factor(k, static_cast<double>(q - 1) * dz, E));
  }
}

// The image half of spectrum_b from its direct half: the profile mirrored
// about the ground, each vertical wavenumber times the reflection at its
// own angle (ws.smoothing is the scratch).
void spectral_image(propagation_workspace& ws, const vertical_grid& grid, double k,
                    const image_reflection& ground) {
  const std::size_t N = grid.fft_size;
  const std::size_t Nz = grid.samples;
  std::vector<complex>& b = ws.spectrum_b;
  std::vector<complex>& t = ws.smoothing;
  const std::array<double, 3> key{ground.impedance.real(), ground.impedance.imag(), ground.roughness};
  const auto same = [](const std::array<double, 3>& x, const std::array<double, 3>& y) {
    for (std::size_t i = 0; i < 3; ++i)
      if (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(y[i])) return false;
    return true;
  };
  if (ws.image_filter.size() != N || !same(ws.image_key, key)) {
    ws.image_filter.resize(N);
    for (std::size_t i = 0; i < N; ++i)
      ws.image_filter[i] = image_reflection_at(i, N, grid.spacing, k, ground);
    ws.image_key = key;
  }
  std::fill(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(N), complex(0.0, 0.0));
  for (std::size_t j = 1; j <= Nz; ++j) t[N - j] = b[j - 1];
  const spectral_product by_reflection{ws.image_filter.data(), 1.0};
  ws.forward->execute(t.data(), *ws.pool, by_reflection);
  ws.inverse->execute(t.data(), *ws.pool);
  for (std::size_t j = 1; j <= Nz; ++j) b[N - j] = t[N - j];
}

// Fields at ranges e within a step from D. The step keeps the spectrum of
// its profile refracted over the first half of the whole step; each range
// takes it through the kernel of the distance D..e, then the refraction of
// the signed distance from the middle of the step to e, so that refraction
// covers exactly D..e (a split about the step's middle rather than the
// range's own: the same order of error as the step). Only the wanted samples
// are formed.
// The fields within a step are read at a few samples only: their inverse
// transforms are left unordered.
void fields_within_step(step_rows& rows, propagation_workspace& ws, const vertical_grid& grid,
                        double k, double middle, long long mp, double height_step,
                        const environment& env, const step::spectral_kernel& kernel) {
  const std::size_t N = grid.fft_size;
  const long long nn = static_cast<long long>(N);
  const double root_n = std::sqrt(static_cast<double>(N));
  std::vector<complex>& c = ws.row_spectrum;
  c.resize(N);
  rows.profiles.resize(rows.ranges.size());
  for (std::size_t r = 0; r < rows.ranges.size(); ++r) {
    const double e = rows.ranges[r];
    kernel.build(c, e, 0, [](unsigned, std::size_t) {});
    step::each(*ws.pool, N, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i) c[i] = mul(scale(ws.step_spectrum[i], root_n), c[i]);
    });
    ws.inverse->execute_unordered(c.data(), *ws.pool);
    const long long me = truncate_index(terrain_at(e, env).table_height / grid.spacing);
    const double direction = e >= middle ? 1.0 : -1.0;
    std::vector<complex>& profile = rows.profiles[r];
    profile.resize(grid.samples);
    // The rule checks the environment here, before the threads run.
    const simpson_rule rule(middle, e, height_step, env);
    const std::vector<std::size_t>& wanted = *rows.samples;
    auto values = [&](std::size_t lo, std::size_t hi) {
      for (std::size_t t = lo; t < hi; ++t) {
        const std::size_t j = wanted[t];
        const long long q = static_cast<long long>(j) + 1;
        complex value(0.0, 0.0);
        const long long i = q > mp ? q - mp : nn - mp + q;
        if (q > me && i >= 1 && i <= nn) {
          const double theta = direction * (k * rule.phase(ws.sample_heights[j]));
          value = mul(ws.inverse->ordered_at(c.data(), static_cast<std::size_t>(i - 1)),
                      complex(std::cos(theta), -std::sin(theta)));
        }
        profile[j] = value;
      }
    };
    constexpr std::size_t ROW_SAMPLE_PIECE = 16;
    ws.pool->for_pieces(wanted.size(), ROW_SAMPLE_PIECE,
                        [&](unsigned, std::size_t lo, std::size_t hi) { values(lo, hi); });
  }
}

// The convolution with the kernel a: b = inverse(forward(b) root_n a). With
// keep_spectrum the spectrum before the product stays in step_spectrum for
// the fields within the step.
void convolve(propagation_workspace& ws, std::size_t N, double root_n, bool keep_spectrum) {
  std::vector<complex>& a = ws.spectrum_a;
  std::vector<complex>& b = ws.spectrum_b;
  work_pool& pool = *ws.pool;
  if (keep_spectrum) {
    ws.forward->execute(b.data(), pool);
    ws.step_spectrum.resize(N);
    step::each(pool, N, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i) {
        ws.step_spectrum[i] = b[i];
        b[i] = mul(scale(b[i], root_n), a[i]);
      }
    });
  } else {
    ws.forward->execute(b.data(), pool, spectral_product{a.data(), root_n});
  }
  ws.inverse->execute(b.data(), pool);
}

}  // namespace

void propagation_workspace::prepare(const vertical_grid& grid, double frequency_mhz,
                                    const environment& env) {
  spectrum_a.assign(grid.fft_size, complex(0.0, 0.0));
  spectrum_b.assign(grid.fft_size, complex(0.0, 0.0));
  sample_heights.resize(grid.samples);
  for (phase_turns& t : half_turns) t.reset(grid.samples);
  smoothing.assign(grid.fft_size, complex(0.0, 0.0));
  for (std::size_t j = 1; j <= grid.samples; ++j) {
    const double z = (static_cast<double>(j) - 0.5) * grid.spacing;
    sample_heights[j - 1] = refractivity_at_height(z, env);
  }
  equal_profiles = std::all_of(sample_heights.begin(), sample_heights.end(),
                               [](const height_refractivity& h) { return h.m[1] - h.m[0] == 0.0; });
  image_filter.clear();
  const double k = carrier_at(frequency_mhz).k;
  kappa.resize(grid.fft_size / 2);
  for (std::size_t j = 1; j <= grid.fft_size / 2; ++j) {
    const double p = (static_cast<double>(j) - 0.5) * TWO_PI /
                     (static_cast<double>(grid.fft_size) * grid.spacing);
    kappa[j - 1] = kappa_of(k, p);
  }
  forward = std::make_unique<fft_plan>(grid.fft_order, +1);
  inverse = std::make_unique<fft_plan>(grid.fft_order, -1);
  env_ = &env;
  samples_ = grid.samples;
  spacing_ = grid.spacing;
  domain_height_ = grid.domain_height;
  frequency_ = frequency_mhz;
  order_ = grid.fft_order;
}

bool propagation_workspace::prepared_for(const vertical_grid& grid, double frequency_mhz,
                                         const environment& env) const {
  return env_ == &env && samples_ == grid.samples && spacing_ == grid.spacing &&
         domain_height_ == grid.domain_height && frequency_ == frequency_mhz &&
         order_ == grid.fft_order && spectrum_a.size() >= grid.fft_size &&
         spectrum_b.size() >= grid.fft_size;
}

const fft_plan& propagation_workspace::ground_plan(int order, int sign) {
  std::unique_ptr<fft_plan>& p =
      (sign > 0 ? ground_forward : ground_inverse)[static_cast<std::size_t>(order)];
  if (!p) p = std::make_unique<fft_plan>(order, sign);
  return *p;
}

complex image_reflection_at(std::size_t i, std::size_t N, double dz, double k,
                            const image_reflection& ground) {
  const double m = static_cast<double>(i <= N / 2 ? i : N - i);
  const double dp = TWO_PI / (static_cast<double>(N) * dz);
  const double sp = std::min(1.0, (m * dp) / k);  // sine of the component's grazing angle
  const complex q = ground.impedance;
  const complex R = -(complex(q.real() - sp, q.imag()) / complex(q.real() + sp, q.imag()));
  const double g = 2.0 * k * ground.roughness * sp;
  const double rho = roughness_factor(0.5 * (g * g));
  return scale(R, rho);
}

void propagate_plane(std::vector<complex>& field_out, const std::vector<complex>& field_in,
                     double xp, double xn, const vertical_grid& grid, double frequency_mhz,
                     double height_step, const environment& env,
                     const std::vector<complex>& ground_weights, propagation_workspace& ws,
                     const image_reflection* image, step_rows* rows, deferred_half_step* later) {
  const carrier c = carrier_at(frequency_mhz);
  const double k = c.k;
  const std::size_t Nz = grid.samples;
  const std::size_t N = grid.fft_size;
  const double dz = grid.spacing;
  const double D = xp;
  const double E = xn;
  const double root_n = std::sqrt(static_cast<double>(N));
  if (!ws.prepared_for(grid, frequency_mhz, env)) ws.prepare(grid, frequency_mhz, env);
  work_pool& pool = *ws.pool;

  // Profile indices of the ground at both planes.
  const double hp = terrain_at(xp, env).table_height;
  const double hn = terrain_at(xn, env).table_height;
  const long long mp = truncate_index(hp / dz);
  const long long mn = truncate_index(hn / dz);

  // The kernel, the first half step of refraction (the ground image fills
  // the top of the array) and the clearing of the rest of the refracted
  // profile, as the pieces of one job.
  const step::spectral_kernel kernel(ws, grid, k, D);
  const step::sample_run firsts = step::first_half_run(grid, mp, hp);
  step::start_half_step(firsts, ws.half_turns[0], D, D, E, height_step, env, ws.equal_profiles);
  const step::first_half_step first{field_in, ground_weights, ws, firsts, mp, N, k, image != nullptr};
  step::cleared_pieces(firsts, mp, N, image != nullptr, ws.cleared);
  const std::size_t half_piece = pool.piece_for(Nz, 512);
  const std::size_t half_pieces = (Nz + half_piece - 1) / half_piece;
  std::vector<complex>& b = ws.spectrum_b;
  kernel.build(ws.spectrum_a, E, half_pieces + ws.cleared.size(), [&](unsigned, std::size_t t) {
    if (t < half_pieces) {
      first.run(t * half_piece, std::min(Nz, (t + 1) * half_piece));
      return;
    }
    const auto [c0, c1] = ws.cleared[t - half_pieces];
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(c0), b.begin() + static_cast<std::ptrdiff_t>(c1), complex(0.0, 0.0));
  });
  if (image) spectral_image(ws, grid, k, *image);

  const bool within = rows != nullptr && !rows->ranges.empty();
  convolve(ws, N, root_n, within);

  // Second half step, back on the terrain-following index of the new plane.
  const step::sample_run seconds = step::second_half_run(grid, mp, mn);
  step::start_half_step(seconds, ws.half_turns[1], E, D, E, height_step, env, ws.equal_profiles);
  const bool any = !seconds.empty();
  deferred_half_step second;
  second.field_out = &field_out;
  second.ws = &ws;
  second.valid0 = any ? static_cast<std::size_t>(seconds.first - 1) : 0;
  second.valid1 = any ? static_cast<std::size_t>(seconds.last) : 0;
  second.mp = mp;
  second.grid = &grid;
  second.wave = c;
  second.D = D;
  second.E = E;

  if (within) fields_within_step(*rows, ws, grid, k, step::middle_of(D, E), mp, height_step, env, kernel);
  if (later) {
    *later = second;
    return;
  }
  second.ground_field();
  step::each(pool, Nz, [&](std::size_t lo, std::size_t hi) { second.run(lo, hi); });
}

void deferred_half_step::ground_field() const { downgoing_ground_field(*ws, *grid, wave.k, wave.lambda, D, E); }

}  // namespace zorvan
