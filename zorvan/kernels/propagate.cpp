#include "propagate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "complex_parts.h"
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
// Exponent of the raised cosine of the ground-field window, 0.01 in single
// precision: a nearly flat window with a steep edge.
constexpr double GROUND_TAPER_POWER = 0.009999999776482582;
// Below this FFT size the kernel is built and smoothed in separate passes.
constexpr std::size_t MIN_FUSED_KERNEL = 8;

using parts::mul;
using parts::scale;

// Range wavenumber of the kernel component at vertical wavenumber p:
// real part of the principal root, 0 for evanescent components.
double kappa_of(double k, double p) { return std::sqrt(complex(k * k - p * p, 0.0)).real(); }

// Spectral kernel of the step from D to E for one component: the exact
// one-way propagator relative to the carrier (turn = exp(i k (E - D))),
// with the cylindrical spreading sqrt(D / E). Evanescent components
// (kappa = 0) carry nothing.
complex kernel_value(double kappa, double D, double E, complex turn) {
  if (kappa == 0.0) return complex(0.0, 0.0);
  const double phase = kappa * E - kappa * D;
  const double amplitude = kappa * D;
  const double spread = std::sqrt(kappa * E * (kappa * D));
  const complex u(amplitude * std::cos(phase) / spread, amplitude * -std::sin(phase) / spread);
  return mul(u, turn);
}

// kernel_value / root_n for count components with their phase turns
// cs[j] = (cos, sin) of kappa E - kappa D and their spreads
// sqrt(kappa E (kappa D)), into v[j]: the same operations
// per component, in vectors. False when a product with the carrier turn
// came out NaN in both parts, whose value then is kernel_value's.
ZORVAN_INLINE bool kernel_run_body(const double* __restrict kappa, const double* __restrict cs,
                                   const double* __restrict spreads, double D, complex turn,
                                   double root_n, double* __restrict v, std::size_t count) {
  const double tr = turn.real(), ti = turn.imag();
  std::uint64_t bad = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const double kp = kappa[j];
    const double amplitude = kp * D;
    const double spread = spreads[j];
    const double ur = amplitude * cs[2 * j] / spread;
    const double ui = amplitude * -cs[2 * j + 1] / spread;
    const double re = ur * tr - ui * ti;
    const double im = ur * ti + ui * tr;
    const double vr = re / root_n;
    const double vi = im / root_n;
    // Evanescent components give +0: a mask on the bits, as a select on
    // values would keep the loop out of vectors.
    const std::uint64_t keep = std::uint64_t{0} - static_cast<std::uint64_t>(kp != 0.0);
    bad |= keep & static_cast<std::uint64_t>(re != re) & static_cast<std::uint64_t>(im != im);
    v[2 * j] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(vr) & keep);
    v[2 * j + 1] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(vi) & keep);
  }
  return bad == 0;
}
ZORVAN_WIDE_LOOP(bool, kernel_run,
                 (const double* __restrict kappa, const double* __restrict cs,
                  const double* __restrict spreads, double D, complex turn, double root_n,
                  double* __restrict v, std::size_t count),
                 (kappa, cs, spreads, D, turn, root_n, v, count))

// out[j] = x[j] t[j] for j < count, complex values as pairs of parts: the
// operations of parts::mul in vectors. False when a product came out NaN
// in both parts, whose value then is parts::mul's.
ZORVAN_INLINE bool turn_run_body(const double* __restrict x, const double* __restrict t,
                                 double* __restrict out, std::size_t count) {
  std::uint64_t bad = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const double re = x[2 * j] * t[2 * j] - x[2 * j + 1] * t[2 * j + 1];
    const double im = x[2 * j] * t[2 * j + 1] + x[2 * j + 1] * t[2 * j];
    bad |= static_cast<std::uint64_t>(re != re) & static_cast<std::uint64_t>(im != im);
    out[2 * j] = re;
    out[2 * j + 1] = im;
  }
  return bad == 0;
}
ZORVAN_WIDE_LOOP(bool, turn_run,
                 (const double* __restrict x, const double* __restrict t, double* __restrict out,
                  std::size_t count),
                 (x, t, out, count))

// The ground image of the same samples: top[-j] = (x[j] g[j]) t[j], as
// mul(mul(x, g), t); false as for turn_run.
ZORVAN_INLINE bool image_run_body(const double* __restrict x, const double* __restrict g,
                                  const double* __restrict t, double* __restrict top,
                                  std::size_t count) {
  std::uint64_t bad = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const double xr = x[2 * j], xi = x[2 * j + 1];
    const double ur = xr * g[2 * j] - xi * g[2 * j + 1];
    const double ui = xr * g[2 * j + 1] + xi * g[2 * j];
    const double re = ur * t[2 * j] - ui * t[2 * j + 1];
    const double im = ur * t[2 * j + 1] + ui * t[2 * j];
    bad |= (static_cast<std::uint64_t>(ur != ur) & static_cast<std::uint64_t>(ui != ui)) |
           (static_cast<std::uint64_t>(re != re) & static_cast<std::uint64_t>(im != im));
    top[-2 * static_cast<std::ptrdiff_t>(j)] = re;
    top[1 - 2 * static_cast<std::ptrdiff_t>(j)] = im;
  }
  return bad == 0;
}
ZORVAN_WIDE_LOOP(bool, image_run,
                 (const double* __restrict x, const double* __restrict g, const double* __restrict t,
                  double* __restrict top, std::size_t count),
                 (x, g, t, top, count))

// Two cyclic [1/4, 1/2, 1/4] passes over the kernel, in place (n >= 3):
// within a pass each point uses the old values of its neighbours, except
// the last, whose right neighbour is the new first value. The interior of
// a pass goes through each(n, body(lo, hi)); scratch holds n values.
template <class Each>
void smooth_kernel_twice(std::vector<complex>& v, std::vector<complex>& scratch, std::size_t n,
                         Each&& each) {
  auto pass = [&](const double* from, double* to) {
    each(n, [&](std::size_t lo, std::size_t hi) {
      const std::size_t j0 = std::max<std::size_t>(lo, 1);
      const std::size_t j1 = std::min(hi, n - 1);
      for (std::size_t i = 2 * j0; i < 2 * j1; ++i) to[i] = 0.5 * from[i] + 0.25 * (from[i - 2] + from[i + 2]);
    });
    const std::size_t last = 2 * (n - 1);
    for (std::size_t part = 0; part < 2; ++part) {
      to[part] = 0.5 * from[part] + 0.25 * (from[last + part] + from[2 + part]);
      to[last + part] = 0.5 * from[last + part] + 0.25 * (from[last - 2 + part] + to[part]);
    }
  };
  double* a = reinterpret_cast<double*>(v.data());
  double* b = reinterpret_cast<double*>(scratch.data());
  pass(a, b);
  pass(b, a);
}

// Range of the middle of a step, where the two half steps of refraction meet.
double middle_of(double D, double E) { return (D + E) / 2.0; }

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
  if (ws.pool) {
    ws.forward->execute(t.data(), *ws.pool, by_reflection);
    ws.inverse->execute(t.data(), *ws.pool);
  } else {
    ws.forward->execute(t.data(), by_reflection);
    ws.inverse->execute(t.data());
  }
  for (std::size_t j = 1; j <= Nz; ++j) b[N - j] = t[N - j];
}

// Fields at ranges e within a step from D. The step keeps the spectrum of
// its profile refracted over the first half of the whole step; each range
// takes it through the kernel of the distance D..e, then the refraction of
// the signed distance from the middle of the step to e, so that refraction
// covers exactly D..e (a split about the step's middle rather than the
// range's own: the same order of error as the step). Only the wanted samples
// are formed.
template <class Kernel, class Transform, class Each>
void fields_within_step(step_rows& rows, propagation_workspace& ws, const vertical_grid& grid,
                        double k, double middle, long long mp, double height_step,
                        const environment& env, Kernel& build_kernel, Transform& transform_unordered,
                        Each& each) {
  const std::size_t N = grid.fft_size;
  const long long nn = static_cast<long long>(N);
  const double root_n = std::sqrt(static_cast<double>(N));
  std::vector<complex>& c = ws.row_spectrum;
  c.resize(N);
  rows.profiles.resize(rows.ranges.size());
  for (std::size_t r = 0; r < rows.ranges.size(); ++r) {
    const double e = rows.ranges[r];
    build_kernel(c, e, 0, [](unsigned, std::size_t) {});
    each(N, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i) c[i] = mul(scale(ws.step_spectrum[i], root_n), c[i]);
    });
    transform_unordered(*ws.inverse, c.data());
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
    if (ws.pool)
      ws.pool->for_pieces(wanted.size(), ROW_SAMPLE_PIECE,
                          [&](unsigned, std::size_t lo, std::size_t hi) { values(lo, hi); });
    else
      values(0, wanted.size());
  }
}

}  // namespace

void propagation_workspace::phase_turns::reset(std::size_t n) {
  theta.assign(n, 0.0);
  turn.assign(n, complex(std::cos(0.0), -std::sin(0.0)));
  generation.assign(n, 0);
  current = 1;
  rule.reset();
}

void propagation_workspace::phase_turns::begin(const simpson_rule& r, bool equal_profiles) {
  if (!rule || !r.same_phases(*rule, equal_profiles)) ++current;
  rule = r;
}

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
  const long long nz = static_cast<long long>(Nz);
  const long long nn = static_cast<long long>(N);
  const double dz = grid.spacing;
  const double D = xp;
  const double E = xn;
  const double root_n = std::sqrt(static_cast<double>(N));
  if (!ws.prepared_for(grid, frequency_mhz, env)) ws.prepare(grid, frequency_mhz, env);
  std::vector<complex>& a = ws.spectrum_a;
  std::vector<complex>& b = ws.spectrum_b;

  // Profile indices of the ground at both planes.
  const double hp = terrain_at(xp, env).table_height;
  const double hn = terrain_at(xn, env).table_height;
  const long long mp = truncate_index(hp / dz);
  const long long mn = truncate_index(hn / dz);

  // Loops over independent samples, split among the pool's threads.
  auto each = [&ws](std::size_t n, auto&& body) {
    constexpr std::size_t MIN_PIECE = 512;
    if (ws.pool)
      ws.pool->for_pieces(n, ws.pool->piece_for(n, MIN_PIECE),
                          [&](unsigned, std::size_t lo, std::size_t hi) { body(lo, hi); });
    else
      body(std::size_t{0}, n);
  };
  auto transform = [&ws](const fft_plan& plan, complex* x) {
    if (ws.pool)
      plan.execute(x, *ws.pool);
    else
      plan.execute(x);
  };
  // The fields within a step are read at a few samples only: left unordered.
  auto transform_unordered = [&ws](const fft_plan& plan, complex* x) {
    if (ws.pool)
      plan.execute_unordered(x, *ws.pool);
    else
      plan.execute_unordered(x);
  };
  // Kernel of the step from D to a range e into v, mirrored (v[N - 1 - j] =
  // v[j]) and smoothed twice (smooth_kernel_twice). Its raw values at
  // components [k0, k1) into raw (scratch: 3 (k1 - k0) doubles): the phase
  // turns and spreads first, then the rest in vectors.
  const std::size_t half = N / 2;
  auto raw_kernel = [&](double e, complex turn, std::size_t k0, std::size_t k1, double* raw, double* scratch) {
    const std::size_t m = k1 - k0;
    double* cs = scratch;
    double* spreads = scratch + 2 * m;
    for (std::size_t j = 0; j < m; ++j) {
      const double kp = ws.kappa[k0 + j];
      if (kp == 0.0) {
        cs[2 * j] = 0.0;
        cs[2 * j + 1] = 0.0;
        spreads[j] = 1.0;
        continue;
      }
      const double phase = kp * e - kp * D;
      cs[2 * j] = std::cos(phase);
      cs[2 * j + 1] = std::sin(phase);
      spreads[j] = std::sqrt(kp * e * (kp * D));
    }
    if (!kernel_run(ws.kappa.data() + k0, cs, spreads, D, turn, root_n, raw, m)) {
      for (std::size_t j = 0; j < m; ++j) {
        const complex u = kernel_value(ws.kappa[k0 + j], D, e, turn);
        raw[2 * j] = u.real() / root_n;
        raw[2 * j + 1] = u.imag() / root_n;
      }
    }
  };
  // One pass of the smoothing at a point from its neighbours, part by part.
  auto smoothed = [](double left, double here, double right) { return 0.5 * here + 0.25 * (left + right); };
  // The twice smoothed kernel at components [max(lo, 2), hi) of [0, N/2)
  // and their mirrors, from the raw values at lo - 2 .. hi + 1 (those
  // beyond either end by the mirror): each pass's interior formula, whose
  // value is the same at a component and its mirror. The four values next
  // to the ends, where the passes wrap around, are kernel_ends'.
  auto kernel_piece = [&](std::vector<complex>& v, double e, complex turn, std::size_t lo, std::size_t hi,
                          std::vector<double>& scratch) {
    const std::size_t i0 = std::max<std::size_t>(lo, 2);
    if (i0 >= hi) return;
    const std::size_t k0 = i0 - 2, k1 = std::min(hi + 2, half);
    const std::size_t m = k1 - k0;
    const std::size_t span = hi + 2 - k0;   // raw values at k0 .. hi + 1, the mirror past N / 2
    const std::size_t width = hi - i0 + 2;  // first-pass values at i0 - 1 .. hi
    scratch.resize(2 * span + std::max(3 * m, 2 * width));
    double* raw = scratch.data();
    double* first = raw + 2 * span;
    raw_kernel(e, turn, k0, k1, raw, first);
    for (std::size_t i = k1; i < hi + 2; ++i)
      for (std::size_t part = 0; part < 2; ++part) raw[2 * (i - k0) + part] = raw[2 * (N - 1 - i - k0) + part];
    auto raw_at = [&](std::size_t i, std::size_t part) { return raw[2 * (i - k0) + part]; };
    for (std::size_t i = i0 - 1; i <= hi; ++i)
      for (std::size_t part = 0; part < 2; ++part)
        first[2 * (i - (i0 - 1)) + part] = smoothed(raw_at(i - 1, part), raw_at(i, part), raw_at(i + 1, part));
    double* out = reinterpret_cast<double*>(v.data());
    for (std::size_t i = i0; i < hi; ++i) {
      const std::size_t at = i - (i0 - 1);
      for (std::size_t part = 0; part < 2; ++part) {
        const double x = smoothed(first[2 * (at - 1) + part], first[2 * at + part], first[2 * (at + 1) + part]);
        out[2 * i + part] = x;
        out[2 * (N - 1 - i) + part] = x;
      }
    }
  };
  // Components 0, 1, N - 2 and N - 1, where the passes wrap around (the
  // last point of a pass takes the new first value as its right neighbour).
  auto kernel_ends = [&](std::vector<complex>& v, double e, complex turn) {
    double r[8], scratch[12];
    raw_kernel(e, turn, 0, 4, r, scratch);
    double* out = reinterpret_cast<double*>(v.data());
    for (std::size_t part = 0; part < 2; ++part) {
      auto raw = [&](std::size_t j) { return r[2 * j + part]; };  // raw[j] = raw[N - 1 - j]
      const double p0 = smoothed(raw(0), raw(0), raw(1));  // left neighbour raw[N - 1]
      const double p1 = smoothed(raw(0), raw(1), raw(2));
      const double p2 = smoothed(raw(1), raw(2), raw(3));
      const double q0 = 0.5 * raw(0) + 0.25 * (raw(1) + p0);  // component N - 1
      const double q1 = smoothed(raw(2), raw(1), raw(0));     // N - 2
      const double q2 = smoothed(raw(3), raw(2), raw(1));     // N - 3
      const double s0 = smoothed(q0, p0, p1);
      out[part] = s0;
      out[2 + part] = smoothed(p0, p1, p2);
      out[2 * (N - 2) + part] = smoothed(q2, q1, q0);
      out[2 * (N - 1) + part] = 0.5 * q0 + 0.25 * (q1 + s0);
    }
  };
  // The whole kernel in one parallel job, with extra(part, t) for t below
  // extra_count as further pieces of the same job.
  if (ws.kernel_scratch.size() < (ws.pool ? ws.pool->threads() : 1u))
    ws.kernel_scratch.resize(ws.pool ? ws.pool->threads() : 1u);
  auto build_kernel = [&](std::vector<complex>& v, double e, std::size_t extra_count, auto&& extra) {
    const double carrier = k * (e - D);
    const complex turn(std::cos(carrier), std::sin(carrier));
    if (N < MIN_FUSED_KERNEL) {
      std::vector<double>& scratch = ws.kernel_scratch[0];
      scratch.resize(6 * half);
      raw_kernel(e, turn, 0, half, reinterpret_cast<double*>(v.data()), scratch.data());
      for (std::size_t j = 0; j < half; ++j) v[N - 1 - j] = v[j];
      smooth_kernel_twice(v, ws.smoothing, N, each);
      for (std::size_t t = 0; t < extra_count; ++t) extra(0u, t);
      return;
    }
    const std::size_t piece = ws.pool ? ws.pool->piece_for(half, 512) : half;
    const std::size_t kernel_pieces = (half + piece - 1) / piece;
    auto task = [&](unsigned part, std::size_t t) {
      if (t < kernel_pieces)
        kernel_piece(v, e, turn, t * piece, std::min(half, (t + 1) * piece), ws.kernel_scratch[part]);
      else
        extra(part, t - kernel_pieces);
    };
    const std::size_t tasks = kernel_pieces + extra_count;
    if (ws.pool)
      ws.pool->for_pieces(tasks, 1, [&](unsigned part, std::size_t f, std::size_t l) {
        for (std::size_t t = f; t < l; ++t) task(part, t);
      });
    else
      for (std::size_t t = 0; t < tasks; ++t) task(0u, t);
    kernel_ends(v, e, turn);
  };

  // First half step of refraction; the ground image fills the top of the array.
  auto first_valid = [&](long long j) {
    const double z = (static_cast<double>(j) - 0.5) * dz;
    const long long r = j - mp;
    return z > hp && r >= 1 && r <= nz;  // ground below the datum: the top samples fall outside
  };
  auto second_valid = [&](long long q) {
    if (!(q > mn)) return false;
    const long long r = q > mp ? q - mp : nn - mp + q;
    return r >= 1 && r <= nn;
  };
  // The valid samples of a half step are one run (first samples: j > hp / dz
  // and 1 <= j - mp <= Nz; second: q > mn and the source within the array):
  // its ends, 1-based (none: first > last).
  struct sample_run {
    long long first, last;
  };
  auto valid_run = [&](auto valid) {
    sample_run run{1, nz};
    while (run.first <= nz && !valid(run.first)) ++run.first;
    while (run.last >= run.first && !valid(run.last)) --run.last;
    return run;
  };
  // The index lookups check the environment here, before the threads run,
  // and the half step's Simpson rule (from one plane to the middle) is set
  // up once for all its samples.
  auto start_half_step = [&](const sample_run& run, propagation_workspace::phase_turns& turns, double from) {
    if (run.first > run.last) return;
    (void)refractivity_at_range(D, env);
    turns.begin(simpson_rule(from, middle_of(D, E), height_step, env), ws.equal_profiles);
  };
  const sample_run firsts = valid_run(first_valid);
  const long long jf = firsts.first, jl = firsts.last;
  start_half_step(firsts, ws.half_turns[0], D);
  auto first_half = [&](std::size_t lo, std::size_t hi) {
    const long long first = std::max(static_cast<long long>(lo) + 1, jf);
    const long long last = std::min(static_cast<long long>(hi), jl);
    if (first > last) return;
    propagation_workspace::phase_turns& turns = ws.half_turns[0];
    turns.fill(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last), ws.sample_heights.data(), k);
    const std::size_t j0 = static_cast<std::size_t>(first - 1);
    const std::size_t r0 = static_cast<std::size_t>(first - mp - 1);
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    const double* f = reinterpret_cast<const double*>(field_in.data() + j0);
    const double* t = reinterpret_cast<const double*>(turns.turn.data() + j0);
    bool ok = turn_run(f, t, reinterpret_cast<double*>(b.data() + r0), count);
    if (!image)
      ok = image_run(f, reinterpret_cast<const double*>(ground_weights.data() + r0), t,
                     reinterpret_cast<double*>(b.data() + (N - 1 - r0)), count) && ok;
    if (ok) return;
    for (long long j = first; j <= last; ++j) {
      const long long r = j - mp;
      const complex phase = turns.turn[static_cast<std::size_t>(j - 1)];
      const complex fj = field_in[static_cast<std::size_t>(j - 1)];
      b[static_cast<std::size_t>(r - 1)] = mul(fj, phase);
      if (!image)
        b[static_cast<std::size_t>(nn - r)] = mul(mul(fj, ground_weights[static_cast<std::size_t>(r - 1)]), phase);
    }
  };
  // The refracted profile b is written where the half step puts its
  // samples and its image, and cleared everywhere else; both go in pieces
  // with the kernel's.
  std::vector<std::pair<std::size_t, std::size_t>>& cleared = ws.cleared;
  cleared.clear();
  {
    std::vector<std::pair<std::size_t, std::size_t>> written;
    if (jf <= jl) {
      written.push_back({static_cast<std::size_t>(jf - mp - 1), static_cast<std::size_t>(jl - mp)});
      if (!image) written.push_back({N - static_cast<std::size_t>(jl - mp), N + 1 - static_cast<std::size_t>(jf - mp)});
    }
    std::sort(written.begin(), written.end());
    constexpr std::size_t CLEAR_PIECE = 4096;
    std::size_t from = 0;
    auto clear_to = [&](std::size_t to) {
      for (; from < to; from = std::min(to, from + CLEAR_PIECE)) cleared.push_back({from, std::min(to, from + CLEAR_PIECE)});
    };
    for (const auto& [w0, w1] : written) {
      clear_to(std::max(from, w0));
      from = std::max(from, w1);
    }
    clear_to(N);
  }
  const std::size_t half_piece = ws.pool ? ws.pool->piece_for(Nz, 512) : Nz;
  const std::size_t half_pieces = (Nz + half_piece - 1) / half_piece;
  build_kernel(a, E, half_pieces + cleared.size(), [&](unsigned, std::size_t t) {
    if (t < half_pieces) {
      first_half(t * half_piece, std::min(Nz, (t + 1) * half_piece));
      return;
    }
    const auto [c0, c1] = cleared[t - half_pieces];
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(c0), b.begin() + static_cast<std::ptrdiff_t>(c1), complex(0.0, 0.0));
  });
  if (image) spectral_image(ws, grid, k, *image);

  // Convolution with the kernel: b = inverse(forward(b) root_n a). Ranges
  // within the step keep the spectrum before the product.
  const bool within = rows != nullptr && !rows->ranges.empty();
  if (within) {
    transform(*ws.forward, b.data());
    ws.step_spectrum.resize(N);
    each(N, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i) {
        ws.step_spectrum[i] = b[i];
        b[i] = mul(scale(b[i], root_n), a[i]);
      }
    });
  } else {
    const spectral_product by_kernel{a.data(), root_n};
    if (ws.pool)
      ws.forward->execute(b.data(), *ws.pool, by_kernel);
    else
      ws.forward->execute(b.data(), by_kernel);
  }
  transform(*ws.inverse, b.data());

  // Second half step, back on the terrain-following index of the new plane.
  const sample_run seconds = valid_run(second_valid);
  start_half_step(seconds, ws.half_turns[1], E);
  const bool any = seconds.first <= seconds.last;
  deferred_half_step step;
  step.field_out = &field_out;
  step.ws = &ws;
  step.valid0 = any ? static_cast<std::size_t>(seconds.first - 1) : 0;
  step.valid1 = any ? static_cast<std::size_t>(seconds.last) : 0;
  step.mp = mp;
  step.grid = &grid;
  step.wave = c;
  step.D = D;
  step.E = E;

  if (within) fields_within_step(*rows, ws, grid, k, middle_of(D, E), mp, height_step, env, build_kernel,
                                 transform_unordered, each);
  if (later) {
    *later = step;
    return;
  }
  step.ground_field();
  each(Nz, [&](std::size_t lo, std::size_t hi) { step.run(lo, hi); });
}

void deferred_half_step::ground_field() const { downgoing_ground_field(*ws, *grid, wave.k, wave.lambda, D, E); }

void deferred_half_step::run(std::size_t lo, std::size_t hi) const {
  std::vector<complex>& out = *field_out;
  const std::vector<complex>& b = ws->spectrum_b;
  const std::size_t v0 = std::clamp(valid0, lo, hi), v1 = std::clamp(valid1, v0, hi);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(lo), out.begin() + static_cast<std::ptrdiff_t>(v0),
            complex(0.0, 0.0));
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(v1), out.begin() + static_cast<std::ptrdiff_t>(hi),
            complex(0.0, 0.0));
  if (v0 == v1) return;
  propagation_workspace::phase_turns& turns = ws->half_turns[1];
  turns.fill(v0, v1, ws->sample_heights.data(), wave.k);
  // Read from b at q - mp above the old ground and from the top of the
  // array below it.
  const long long nn = static_cast<long long>(grid->fft_size);
  auto source = [&](std::size_t q) {  // 0-based index into b of 0-based sample q
    const long long q1b = static_cast<long long>(q) + 1;
    return static_cast<std::size_t>((q1b > mp ? q1b - mp : nn - mp + q1b) - 1);
  };
  // Split where the source wraps (q = mp, 1-based).
  const std::size_t split = std::clamp<std::size_t>(static_cast<std::size_t>(std::max<long long>(mp, 0)), v0, v1);
  bool ok = true;
  for (const auto& [s0, s1] : {std::pair{v0, split}, std::pair{split, v1}}) {
    if (s0 == s1) continue;
    ok = turn_run(reinterpret_cast<const double*>(b.data() + source(s0)),
                  reinterpret_cast<const double*>(turns.turn.data() + s0),
                  reinterpret_cast<double*>(out.data() + s0), s1 - s0) && ok;
  }
  if (ok) return;
  for (std::size_t q = v0; q < v1; ++q) out[q] = mul(b[source(q)], turns.turn[q]);
}

}  // namespace zorvan
