// The half steps of refraction on either side of the diffraction step: each
// sample turned by k times the Simpson phase of the refractive index over
// half the step, the first with the ground image, the second back on the
// terrain-following index of the next plane.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "complex_parts.h"
#include "step_parts.h"

namespace zorvan {

namespace {

using parts::mul;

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

namespace step {

namespace {

// The ends of the run of samples 1..Nz for which valid(j) holds.
template <class Valid>
sample_run valid_run(long long nz, Valid&& valid) {
  sample_run run{1, nz};
  while (run.first <= nz && !valid(run.first)) ++run.first;
  while (run.last >= run.first && !valid(run.last)) --run.last;
  return run;
}

}  // namespace

sample_run first_half_run(const vertical_grid& grid, long long mp, double hp) {
  const long long nz = static_cast<long long>(grid.samples);
  const double dz = grid.spacing;
  return valid_run(nz, [&](long long j) {
    const double z = (static_cast<double>(j) - 0.5) * dz;
    const long long r = j - mp;
    return z > hp && r >= 1 && r <= nz;  // ground below the datum: the top samples fall outside
  });
}

sample_run second_half_run(const vertical_grid& grid, long long mp, long long mn) {
  const long long nn = static_cast<long long>(grid.fft_size);
  return valid_run(static_cast<long long>(grid.samples), [&](long long q) {
    if (!(q > mn)) return false;
    const long long r = q > mp ? q - mp : nn - mp + q;
    return r >= 1 && r <= nn;
  });
}

void start_half_step(const sample_run& run, propagation_workspace::phase_turns& turns, double from,
                     double D, double E, double height_step, const environment& env, bool equal_profiles) {
  if (run.empty()) return;
  (void)refractivity_at_range(D, env);
  turns.begin(simpson_rule(from, middle_of(D, E), height_step, env), equal_profiles);
}

void first_half_step::run(std::size_t lo, std::size_t hi) const {
  const long long jf = samples.first, jl = samples.last;
  const long long nn = static_cast<long long>(N);
  std::vector<complex>& b = ws.spectrum_b;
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
}

void cleared_pieces(const sample_run& firsts, long long mp, std::size_t N, bool image,
                    std::vector<std::pair<std::size_t, std::size_t>>& cleared) {
  const long long jf = firsts.first, jl = firsts.last;
  cleared.clear();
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

}  // namespace step

}  // namespace zorvan
