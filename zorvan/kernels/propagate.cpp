#include "propagate.h"

#include <algorithm>
#include <cmath>

#include "numerics.h"

namespace zorvan {

long long truncate_index(double v) {
  if (!(v == v)) return 0;
  const double limit = 9007199254740992.0;  // 2^53
  return static_cast<long long>(std::trunc(std::clamp(v, -limit, limit)));
}
namespace {

constexpr double PI = 3.141592653589793;
constexpr double LN2_SINGLE = 0.6931471824645996;  // ln 2 held in single precision
constexpr double CURVATURE_RANGE = 200000.0;       // m: beyond it the flat-ground field is kept
constexpr double GROUND_TAPER_POWER = 0.009999999776482582;
constexpr double HEIGHT_TAPER_POWER = 0.005;

// Spectral kernel of the step from D to E at vertical wavenumber p: the
// exact one-way propagator relative to the carrier, with the cylindrical
// spreading sqrt(D / E). Evanescent components (kappa = 0) carry nothing.
complex kernel_value(double k, double p, double D, double E) {
  const double kappa = std::sqrt(complex(k * k - p * p, 0.0)).real();
  if (kappa == 0.0) return complex(0.0, 0.0);
  const double phase = kappa * E - kappa * D;
  complex u = (kappa * D) * complex(std::cos(phase), -std::sin(phase)) /
              std::sqrt(kappa * E * (kappa * D));
  const double carrier = k * (E - D);
  return u * complex(std::cos(carrier), std::sin(carrier));
}

// One cyclic [1/4, 1/2, 1/4] pass over the kernel, in place, each point
// using the old value of its left neighbour.
void smooth_kernel(std::vector<complex>& a, std::size_t n) {
  complex left = a[n - 1];
  for (std::size_t j = 0; j + 1 < n; ++j) {
    const complex old = a[j];
    a[j] = 0.5 * a[j] + 0.25 * (left + a[j + 1]);
    left = old;
  }
  a[n - 1] = 0.5 * a[n - 1] + 0.25 * (left + a[0]);
}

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

  for (std::size_t q = 1; q <= h; ++q) {
    double t = ground_taper(static_cast<double>(q - 1), h);
    double u = q == h ? 0.0 : t;
    if (curved) {
      const double c = curvature_factor(k, static_cast<double>(q - 1) * dz, E);
      t *= c;
      u *= c;
    }
    a[q - 1] = t * b[q - 1];
    a[x - q] = u * b[N - q];
  }
  ws.ground_plan(static_cast<int>(w), +1).execute(a.data());
  for (std::size_t m = 1; m + 1 <= h; ++m) {
    a[x - m - 1] *= ground_taper(static_cast<double>(m), h);
    a[m] = 0.0;
  }
  a[x - 1] *= ground_taper(0.0, h);
  ws.ground_plan(static_cast<int>(w), -1).execute(a.data());
  if (curved) {
    for (std::size_t q = 1; q <= h; ++q)
      a[q - 1] *= curvature_factor(k, static_cast<double>(q - 1) * dz, E);
  }
}

}  // namespace

void propagation_workspace::prepare(const vertical_grid& grid, const environment& env) {
  spectrum_a.assign(grid.fft_size, complex(0.0, 0.0));
  spectrum_b.assign(grid.fft_size, complex(0.0, 0.0));
  sample_heights.resize(grid.samples);
  for (std::size_t j = 1; j <= grid.samples; ++j)
    sample_heights[j - 1] = refractivity_at_height((static_cast<double>(j) - 0.5) * grid.spacing, env);
  forward = std::make_unique<fft_plan>(grid.fft_order, +1);
  inverse = std::make_unique<fft_plan>(grid.fft_order, -1);
  env_ = &env;
  samples_ = grid.samples;
  spacing_ = grid.spacing;
  order_ = grid.fft_order;
}

bool propagation_workspace::prepared_for(const vertical_grid& grid, const environment& env) const {
  return env_ == &env && samples_ == grid.samples && spacing_ == grid.spacing &&
         order_ == grid.fft_order && spectrum_a.size() >= grid.fft_size &&
         spectrum_b.size() >= grid.fft_size;
}

const fft_plan& propagation_workspace::ground_plan(int order, int sign) {
  std::unique_ptr<fft_plan>& p = (sign > 0 ? ground_forward : ground_inverse)[static_cast<std::size_t>(order)];
  if (!p) p = std::make_unique<fft_plan>(order, sign);
  return *p;
}

double height_taper(double z, double domain_height) {
  return std::pow((std::cos(z * PI / domain_height) + 1.0) / 2.0, HEIGHT_TAPER_POWER);
}

void propagate_plane(std::vector<complex>& field_out, const std::vector<complex>& field_in,
                     double xp, double xn, const vertical_grid& grid, double frequency_mhz,
                     double height_step, const environment& env,
                     const std::vector<complex>& ground_weights, propagation_workspace& ws) {
  const double lambda = 300.0 / frequency_mhz;
  const double k = TWO_PI / lambda;
  const std::size_t Nz = grid.samples;
  const std::size_t N = grid.fft_size;
  const long long nz = static_cast<long long>(Nz);
  const long long nn = static_cast<long long>(N);
  const double dz = grid.spacing;
  const double D = xp;
  const double E = xn;
  const double root_n = std::sqrt(static_cast<double>(N));
  if (!ws.prepared_for(grid, env)) ws.prepare(grid, env);
  std::vector<complex>& a = ws.spectrum_a;
  std::vector<complex>& b = ws.spectrum_b;
  std::fill(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(N), complex(0.0, 0.0));
  std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(N), complex(0.0, 0.0));

  // Profile indices of the ground at both planes.
  const double hp = terrain_at(xp, env).table_height;
  const double hn = terrain_at(xn, env).table_height;
  const long long mp = truncate_index(hp / dz);
  const long long mn = truncate_index(hn / dz);

  for (std::size_t j = 1; j <= N / 2; ++j) {
    const double p = (static_cast<double>(j) - 0.5) * TWO_PI / (static_cast<double>(N) * dz);
    const complex u = kernel_value(k, p, D, E) / root_n;
    a[j - 1] = u;
    a[N - j] = u;
  }
  smooth_kernel(a, N);
  smooth_kernel(a, N);

  // First half step of refraction; the ground image fills the top of the array.
  const double middle = (D + E) / 2.0;
  for (long long j = 1; j <= nz; ++j) {
    const double z = (static_cast<double>(j) - 0.5) * dz;
    if (!(z > hp)) continue;
    const long long r = j - mp;
    if (r < 1 || r > nz) continue;  // ground below the datum: the top samples fall outside
    const double theta = k * simpson_phase(ws.sample_heights[static_cast<std::size_t>(j - 1)], D, middle, height_step, env);
    const complex turn(std::cos(theta), -std::sin(theta));
    const complex f = field_in[static_cast<std::size_t>(j - 1)];
    b[static_cast<std::size_t>(r - 1)] = f * turn;
    b[static_cast<std::size_t>(nn - r)] = f * ground_weights[static_cast<std::size_t>(r - 1)] * turn;
  }

  ws.forward->execute(b.data());
  for (std::size_t j = 0; j < N; ++j) b[j] = b[j] * root_n * a[j];
  ws.inverse->execute(b.data());

  downgoing_ground_field(ws, grid, k, lambda, D, E);

  // Second half step, back on the terrain-following index of the new plane.
  for (long long q = 1; q <= nz; ++q) {
    const double z = (static_cast<double>(q) - 0.5) * dz;
    complex value(0.0, 0.0);
    if (q > mn) {
      const long long r = q > mp ? q - mp : nn - mp + q;
      if (r >= 1 && r <= nn) {
        const double theta = k * simpson_phase(ws.sample_heights[static_cast<std::size_t>(q - 1)], E, middle, height_step, env);
        value = b[static_cast<std::size_t>(r - 1)] * complex(std::cos(theta), -std::sin(theta));
      }
    }
    field_out[static_cast<std::size_t>(q - 1)] = height_taper(z, grid.domain_height) * value;
  }
}

}  // namespace zorvan
