// The spectral kernel of a split step: the exact one-way propagator of each
// vertical wavenumber relative to the carrier, with the cylindrical
// spreading, mirrored about N / 2 and smoothed twice.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "complex_parts.h"
#include "step_parts.h"

namespace zorvan::step {

namespace {

using parts::mul;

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

// One pass of the smoothing at a point from its neighbours, part by part.
double smoothed(double left, double here, double right) { return 0.5 * here + 0.25 * (left + right); }

}  // namespace

spectral_kernel::spectral_kernel(propagation_workspace& ws_, const vertical_grid& grid, double k_, double D_)
    : ws(ws_), N(grid.fft_size), half(grid.fft_size / 2), k(k_), D(D_),
      root_n(std::sqrt(static_cast<double>(grid.fft_size))) {
  if (ws.kernel_scratch.size() < ws.pool->threads()) ws.kernel_scratch.resize(ws.pool->threads());
}

// The phase turns and spreads first, then the rest in vectors.
void spectral_kernel::raw_values(double e, complex turn, std::size_t k0, std::size_t k1, double* raw,
                                 double* scratch) const {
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
}

// From the raw values at lo - 2 .. hi + 1 (those beyond either end by the
// mirror): each pass's interior formula, whose value is the same at a
// component and its mirror. The four values next to the ends are ends'.
void spectral_kernel::piece(std::vector<complex>& v, double e, complex turn, std::size_t lo, std::size_t hi,
                            std::vector<double>& scratch) const {
  const std::size_t i0 = std::max<std::size_t>(lo, 2);
  if (i0 >= hi) return;
  const std::size_t k0 = i0 - 2, k1 = std::min(hi + 2, half);
  const std::size_t m = k1 - k0;
  const std::size_t span = hi + 2 - k0;   // raw values at k0 .. hi + 1, the mirror past N / 2
  const std::size_t width = hi - i0 + 2;  // first-pass values at i0 - 1 .. hi
  scratch.resize(2 * span + std::max(3 * m, 2 * width));
  double* raw = scratch.data();
  double* first = raw + 2 * span;
  raw_values(e, turn, k0, k1, raw, first);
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
}

// The last point of a pass takes the new first value as its right neighbour.
void spectral_kernel::ends(std::vector<complex>& v, double e, complex turn) const {
  double r[8], scratch[12];
  raw_values(e, turn, 0, 4, r, scratch);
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
}

void spectral_kernel::unfused(std::vector<complex>& v, double e, complex turn) const {
  std::vector<double>& scratch = ws.kernel_scratch[0];
  scratch.resize(6 * half);
  raw_values(e, turn, 0, half, reinterpret_cast<double*>(v.data()), scratch.data());
  for (std::size_t j = 0; j < half; ++j) v[N - 1 - j] = v[j];
  smooth_kernel_twice(v, ws.smoothing, N, [this](std::size_t n, auto&& body) { each(*ws.pool, n, body); });
}

}  // namespace zorvan::step
