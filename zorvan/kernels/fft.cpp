// The unitary radix-2 FFT of the propagator: the plain transform, and plans
// that compute the twiddles once and run the butterflies on vectors and
// the pool with the same bits.
#include "fft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "complex_parts.h"

namespace zorvan {

namespace {

constexpr double PI_SINGLE = 3.1415927410125732;  // pi rounded to single precision
constexpr int MAX_FFT_LOG2 = 30;

void check_fft_size(int m) {
  if (m < 0 || m > MAX_FFT_LOG2)
    throw std::invalid_argument("unitary_fft: m must lie in 0..30");
}

// In-place bit reversal of a[0 .. n), n a power of two; f(i, r) for each swap.
template <class Swap>
void bit_reversal(int n, Swap f) {
  for (int i = 0, r = 0; i < n; ++i) {
    if (i < r) f(i, r);
    int bit = n >> 1;
    while (bit > 0 && (r & bit)) {
      r ^= bit;
      bit >>= 1;
    }
    r |= bit;
  }
}

// Twiddles w_j, j = 0..half-1, of one stage: w starts at 1 and is turned by
// pi / half (pi in single precision) after each j.
template <class Use>
void for_each_twiddle(int half, int sign, Use use) {
  const double theta = PI_SINGLE / half;
  const complex rotation(std::cos(theta), sign * std::sin(theta));
  complex w(1, 0);
  for (int j = 0; j < half; ++j) {
    use(j, w);
    w = w * rotation;
  }
}

}  // namespace

void unitary_fft(complex* a, int m, int sign) {
  check_fft_size(m);
  const int n = 1 << m;
  for (int span = n; span >= 2; span /= 2) {
    const int half = span / 2;
    for_each_twiddle(half, sign, [&](int j, complex w) {
      for (int g = j; g < n; g += span) {
        const complex x = a[g];
        const complex y = a[g + half];
        a[g] = x + y;
        a[g + half] = (x - y) * w;
      }
    });
  }
  bit_reversal(n, [a](int i, int r) { std::swap(a[i], a[r]); });
  const double scale = std::sqrt(static_cast<double>(n));
  for (int i = 0; i < n; ++i) a[i] /= scale;
}

fft_plan::fft_plan(int m, int sign) : m_(m), sign_(sign) {
  check_fft_size(m);
  const int n = 1 << m;
  twiddles_.reserve(n > 1 ? static_cast<std::size_t>(n - 1) : 0);
  for (int span = n; span >= 2; span /= 2) {
    for_each_twiddle(span / 2, sign, [this](int, complex w) { twiddles_.push_back(w); });
  }
  reversed_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) reversed_[static_cast<std::size_t>(i)] = i;
  bit_reversal(n, [this](int i, int r) {
    reversed_[static_cast<std::size_t>(i)] = r;
    reversed_[static_cast<std::size_t>(r)] = i;
  });
  // Middle bits c of the tile pairs (c, reversed c) with c <= reversed c,
  // so that pieces of this list carry equal work.
  if (m >= 2 * TILE_BITS) {
    const std::size_t mids = std::size_t{1} << (m - 2 * TILE_BITS);
    for (std::size_t c = 0; c < mids; ++c) {
      const std::size_t rc = static_cast<std::size_t>(reversed_[c << TILE_BITS]) >> TILE_BITS;
      if (c <= rc) tiles_.push_back(static_cast<int>(c));
    }
  }
  bounded_twiddles_ = std::all_of(twiddles_.begin(), twiddles_.end(), [](complex w) {
    return std::fabs(w.real()) <= 2.0 && std::fabs(w.imag()) <= 2.0;
  });
  unit_ = parts::divisor(std::sqrt(static_cast<double>(n)));
}

namespace {

// Parts of magnitude below this cannot overflow in 30 stages of butterflies
// with twiddle parts within [-2, 2] (each stage grows a part at most 8-fold),
// so no product can come out NaN and its library fallback is never needed.
constexpr double SAFE_PART = 1e150;

bool safe_parts(const complex* a, std::size_t begin, std::size_t end) {
  const double* p = reinterpret_cast<const double*>(a);
  bool ok = true;
  for (std::size_t i = 2 * begin; i < 2 * end; ++i) ok &= std::fabs(p[i]) < SAFE_PART;
  return ok;  // false for NaN too
}

// One butterfly on the parts: lo + hi, (lo - hi) w as the std::complex
// product computes it.
template <bool Checked>
ZORVAN_INLINE void butterfly(double* lo, double* hi, const double* w) {
  const double xr = lo[0], xi = lo[1], yr = hi[0], yi = hi[1];
  lo[0] = xr + yr;
  lo[1] = xi + yi;
  const double dr = xr - yr, di = xi - yi;
  const double re = dr * w[0] - di * w[1];
  const double im = dr * w[1] + di * w[0];
  if constexpr (Checked) {
    if (re != re && im != im) {
      const complex p = complex(dr, di) * complex(w[0], w[1]);
      hi[0] = p.real();
      hi[1] = p.imag();
      return;
    }
  }
  hi[0] = re;
  hi[1] = im;
}

// Unchecked butterflies lo[j], hi[j] with twiddle w[j], j < count, on the
// widest vectors the processor has (complex_parts.h).
ZORVAN_INLINE void butterfly_run_body(double* __restrict lo, double* __restrict hi,
                                      const double* __restrict w, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) butterfly<false>(lo + 2 * j, hi + 2 * j, w + 2 * j);
}
ZORVAN_WIDE_LOOP(void, butterfly_run,
                 (double* __restrict lo, double* __restrict hi, const double* __restrict w, std::size_t count),
                 (lo, hi, w, count))

// Two stages on the quarters p0..p3 of a group of span 4 count: the
// butterflies (p0, p2) and (p1, p3) of the first with twiddles wa and wb,
// then (p0, p1) and (p2, p3) of the second, both with wc. Each butterfly
// is the one of the stage-by-stage order, on the same operands.
ZORVAN_INLINE void butterfly_pairs_body(double* __restrict p0, double* __restrict p1,
                                        double* __restrict p2, double* __restrict p3,
                                        const double* __restrict wa, const double* __restrict wb,
                                        const double* __restrict wc, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    butterfly<false>(p0 + 2 * j, p2 + 2 * j, wa + 2 * j);
    butterfly<false>(p1 + 2 * j, p3 + 2 * j, wb + 2 * j);
    butterfly<false>(p0 + 2 * j, p1 + 2 * j, wc + 2 * j);
    butterfly<false>(p2 + 2 * j, p3 + 2 * j, wc + 2 * j);
  }
}
ZORVAN_WIDE_LOOP(void, butterfly_pairs,
                 (double* __restrict p0, double* __restrict p1, double* __restrict p2, double* __restrict p3,
                  const double* __restrict wa, const double* __restrict wb, const double* __restrict wc,
                  std::size_t count),
                 (p0, p1, p2, p3, wa, wb, wc, count))

// The four last stages (spans 16, 8, 4, 2) of groups of 16 values, one
// group at a time: w16, w8, w4, w2 are the twiddles of those stages.
ZORVAN_INLINE void last_four_stages_body(double* __restrict p, const double* __restrict w16,
                                         const double* __restrict w8, const double* __restrict w4,
                                         const double* __restrict w2, std::size_t groups) {
  for (std::size_t g = 0; g < groups; ++g) {
    double* q = p + 32 * g;
    for (int j = 0; j < 8; ++j) butterfly<false>(q + 2 * j, q + 2 * (j + 8), w16 + 2 * j);
    for (int h = 0; h < 16; h += 8)
      for (int j = 0; j < 4; ++j) butterfly<false>(q + 2 * (h + j), q + 2 * (h + j + 4), w8 + 2 * j);
    for (int h = 0; h < 16; h += 4)
      for (int j = 0; j < 2; ++j) butterfly<false>(q + 2 * (h + j), q + 2 * (h + j + 2), w4 + 2 * j);
    for (int h = 0; h < 16; h += 2) butterfly<false>(q + 2 * h, q + 2 * (h + 1), w2);
  }
}
ZORVAN_WIDE_LOOP(void, last_four_stages,
                 (double* __restrict p, const double* __restrict w16, const double* __restrict w8,
                  const double* __restrict w4, const double* __restrict w2, std::size_t groups),
                 (p, w16, w8, w4, w2, groups))

// count butterflies lo[j], hi[j] with twiddle w[j].
void butterflies(complex* lo, complex* hi, const complex* w, std::size_t count, bool checked) {
  double* l = reinterpret_cast<double*>(lo);
  double* h = reinterpret_cast<double*>(hi);
  const double* t = reinterpret_cast<const double*>(w);
  if (checked) {
    for (std::size_t j = 0; j < count; ++j) butterfly<true>(l + 2 * j, h + 2 * j, t + 2 * j);
  } else {
    butterfly_run(l, h, t, count);
  }
}

// Butterflies [begin, end) of the stage of the given span over a[0 .. n),
// butterfly b being j = b mod half of group b / half.
template <bool Checked>
void stage_part(complex* a, int span, const complex* w, std::size_t begin, std::size_t end) {
  const std::size_t half = static_cast<std::size_t>(span / 2);
  double* p = reinterpret_cast<double*>(a);
  const double* wp = reinterpret_cast<const double*>(w);
  constexpr std::size_t SHORT_GROUP = 8;
  if (half < SHORT_GROUP && begin % half == 0 && end % half == 0) {
    // Short groups: one twiddle at a time across the groups.
    const std::size_t stride = 4 * half;  // doubles per group
    double* first = p + 2 * (begin / half) * 2 * half;
    double* last = p + 2 * (end / half) * 2 * half;
    for (std::size_t j = 0; j < half; ++j)
      for (double* lo = first + 2 * j; lo < last; lo += stride)
        butterfly<Checked>(lo, lo + 2 * half, wp + 2 * j);
    return;
  }
  std::size_t b = begin;
  std::size_t g = begin / half;
  std::size_t j0 = begin % half;
  while (b < end) {
    const std::size_t j1 = std::min(half, j0 + (end - b));
    double* lo = p + 2 * g * 2 * half;
    double* hi = lo + 2 * half;
    butterflies(reinterpret_cast<complex*>(lo + 2 * j0), reinterpret_cast<complex*>(hi + 2 * j0),
                w + j0, j1 - j0, Checked);
    b += j1 - j0;
    j0 = 0;
    ++g;
  }
}

// One row of the reordering: out[j] = src[j] / sqrt(N) (Exact: times its
// exact inverse, unit), then times gain and by[j] (Product), in vectors
// with the operations of the scalar reordering. False when a product came
// out NaN in both parts, whose value then is parts::mul's.
template <bool Exact, bool Product>
ZORVAN_INLINE bool unit_run_body(const double* __restrict src, const double* __restrict by, double gain,
                                 double unit, double* __restrict out, std::size_t count) {
  std::uint64_t bad = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const double vr = Exact ? src[2 * j] * unit : src[2 * j] / unit;
    const double vi = Exact ? src[2 * j + 1] * unit : src[2 * j + 1] / unit;
    if constexpr (Product) {
      const double sr = vr * gain, si = vi * gain;
      const double re = sr * by[2 * j] - si * by[2 * j + 1];
      const double im = sr * by[2 * j + 1] + si * by[2 * j];
      bad |= static_cast<std::uint64_t>(re != re) & static_cast<std::uint64_t>(im != im);
      out[2 * j] = re;
      out[2 * j + 1] = im;
    } else {
      out[2 * j] = vr;
      out[2 * j + 1] = vi;
    }
  }
  return bad == 0;
}
#define ZORVAN_UNIT_RUN(name, exact, product)                                                        \
  ZORVAN_INLINE bool name##_body(const double* __restrict src, const double* __restrict by, double gain, \
                                 double unit, double* __restrict out, std::size_t count) {            \
    return unit_run_body<exact, product>(src, by, gain, unit, out, count);                            \
  }                                                                                                   \
  ZORVAN_WIDE_LOOP(bool, name,                                                                        \
                   (const double* __restrict src, const double* __restrict by, double gain,           \
                    double unit, double* __restrict out, std::size_t count),                          \
                   (src, by, gain, unit, out, count))
ZORVAN_UNIT_RUN(exact_run, true, false)
ZORVAN_UNIT_RUN(exact_product_run, true, true)
ZORVAN_UNIT_RUN(divided_run, false, false)
ZORVAN_UNIT_RUN(divided_product_run, false, true)
#undef ZORVAN_UNIT_RUN

}  // namespace

// Stages of span first_span down to last_span over the butterflies
// [begin, end) of each (the same range of every stage: a block of the array
// once the span fits in it).
void fft_plan::stages(complex* a, int first_span, int last_span, std::size_t begin,
                      std::size_t end, bool checked) const {
  const int n = 1 << m_;
  const complex* w = twiddles_.data();
  for (int span = n; span > first_span; span /= 2) w += span / 2;
  constexpr int PAIR_SPAN = 32;  // shorter quarters cost more in loop overhead
  for (int span = first_span; span >= last_span;) {
    const std::size_t half = static_cast<std::size_t>(span / 2);
    // Pairs from the top such that the pairs end at span 16 when they can.
    const bool even_to_16 = span >= 16 && ((std::countr_zero(static_cast<unsigned>(span)) - 4) % 2 == 0);
    if (!checked && span >= PAIR_SPAN && span / 2 >= last_span && begin % half == 0 &&
        end % half == 0 && (even_to_16 || last_span > 16)) {
      // This stage and the next in one pass over each group.
      const std::size_t quarter = half / 2;
      for (std::size_t g0 = 2 * begin; g0 < 2 * end; g0 += 2 * half) {
        complex* q = a + g0;
        butterfly_pairs(reinterpret_cast<double*>(q), reinterpret_cast<double*>(q + quarter),
                        reinterpret_cast<double*>(q + half), reinterpret_cast<double*>(q + half + quarter),
                        reinterpret_cast<const double*>(w), reinterpret_cast<const double*>(w + quarter),
                        reinterpret_cast<const double*>(w + half), quarter);
      }
      w += half + quarter;
      span /= 4;
      continue;
    }
    if (!checked && span == 16 && last_span == 2 && begin % 8 == 0 && end % 8 == 0) {
      const double* t = reinterpret_cast<const double*>(w);
      last_four_stages(reinterpret_cast<double*>(a + 2 * begin), t, t + 16, t + 24, t + 28,
                       (end - begin) / 8);
      return;
    }
    if (checked)
      stage_part<true>(a, span, w, begin, end);
    else
      stage_part<false>(a, span, w, begin, end);
    w += half;
    span /= 2;
  }
}

void fft_plan::execute(complex* a) const { run(a, nullptr, nullptr); }
void fft_plan::execute(complex* a, work_pool& pool) const { run(a, &pool, nullptr); }
void fft_plan::execute(complex* a, const spectral_product& then) const { run(a, nullptr, &then); }
void fft_plan::execute(complex* a, work_pool& pool, const spectral_product& then) const {
  run(a, &pool, &then);
}
void fft_plan::execute_unordered(complex* a) const { run(a, nullptr, nullptr, false); }
void fft_plan::execute_unordered(complex* a, work_pool& pool) const { run(a, &pool, nullptr, false); }

void fft_plan::run(complex* a, work_pool* pool, const spectral_product* then, bool reordered) const {
  const std::size_t n = std::size_t{1} << m_;
  // The smallest transform shared among threads, and the fewest butterflies
  // a stage that a block holds (1024: 64 blocks of 65536 points on 15
  // threads, 5 at most for each where 32 blocks gave 3 to some and 2 to
  // most).
  constexpr std::size_t MIN_POOLED = 4096;
  constexpr std::size_t MIN_PIECE = 1024;
  if (pool && n >= MIN_POOLED && pool->threads() >= 2) {
    pooled(a, *pool, then, MIN_PIECE, reordered);
    return;
  }
  const bool checked = !bounded_twiddles_ || !safe_parts(a, 0, n);
  stages(a, static_cast<int>(n), 2, 0, n / 2, checked);
  if (reordered) reorder(a, 0, reorder_units(), then);
}

// Bit reversal and division by sqrt(N), each element moved and divided
// once. An index is split into high, middle and low bits (TILE_BITS each at
// the ends); reversal maps the tile of middle bits c, its rows (high bits)
// and columns (low bits), onto the tile of reversed c with rows and columns
// exchanged, so a pair of tiles is swapped with short contiguous runs. The
// tile pairs [begin, end) of tiles_ are done here.
void fft_plan::reorder(complex* a, std::size_t begin, std::size_t end,
                       const spectral_product* then) const {
  auto unit = [this](complex v) { return unit_.of(v); };
  auto put = [&](std::size_t i, complex v) {
    a[i] = then ? parts::mul(parts::scale(v, then->gain), then->by[i]) : v;
  };
  if (m_ < 2 * TILE_BITS) {
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t r = static_cast<std::size_t>(reversed_[i]);
      if (i < r) {
        const complex t = a[i];
        put(i, unit(a[r]));
        put(r, unit(t));
      } else if (i == r) {
        put(i, unit(a[i]));
      }
    }
    return;
  }
  const int mid_bits = m_ - 2 * TILE_BITS;
  const std::size_t side = std::size_t{1} << TILE_BITS;
  const int* rev = reversed_.data();
  // Reversal of a TILE_BITS-bit number, and of a mid_bits-bit one.
  auto rev_tile = [&](std::size_t v) { return static_cast<std::size_t>(rev[v << (m_ - TILE_BITS)]); };
  auto rev_mid = [&](std::size_t v) {
    return static_cast<std::size_t>(rev[v << TILE_BITS]) >> TILE_BITS;
  };
  std::array<std::size_t, side> rt;
  for (std::size_t v = 0; v < side; ++v) rt[v] = rev_tile(v);
  const int high = mid_bits + TILE_BITS;
  const auto row_run = unit_.exact ? (then ? exact_product_run : exact_run)
                                   : (then ? divided_product_run : divided_run);
  const double by_unit = unit_.exact ? unit_.inverse : unit_.d;
  // Both tiles of a pair are read into buffers first, row by row, each
  // value put where the reversal takes it; then each buffer row is one row
  // of the other tile: every access to the array a short contiguous run
  // (rows of a tile lie 2^(m - TILE_BITS) values apart, which the cache
  // holds poorly). Value (h, l) of the tile of middle bits mid goes to
  // (rev l, rev mid, rev h).
  std::array<complex, side * side> from_c, from_rc;
  auto load = [&](std::size_t mid, std::array<complex, side * side>& buf) {
    for (std::size_t h = 0; h < side; ++h) {
      const complex* row = a + ((h << high) | (mid << TILE_BITS));
      for (std::size_t l = 0; l < side; ++l) buf[rt[l] * side + rt[h]] = row[l];
    }
  };
  auto store = [&](std::size_t mid, const std::array<complex, side * side>& buf) {
    for (std::size_t h = 0; h < side; ++h) {
      const std::size_t row = (h << high) | (mid << TILE_BITS);
      const complex* src = buf.data() + h * side;
      if (!row_run(reinterpret_cast<const double*>(src),
                   then ? reinterpret_cast<const double*>(then->by + row) : nullptr, then ? then->gain : 1.0,
                   by_unit, reinterpret_cast<double*>(a + row), side))
        for (std::size_t l = 0; l < side; ++l) put(row | l, unit(src[l]));
    }
  };
  for (std::size_t u = begin; u < end; ++u) {
    const std::size_t c = static_cast<std::size_t>(tiles_[u]);
    const std::size_t rc = rev_mid(c);
    load(c, from_c);
    if (rc != c) load(rc, from_rc);
    store(rc, from_c);
    if (rc != c) store(c, from_rc);
  }
}

// Number of pieces of reorder(): tile pairs, or elements of a small transform.
std::size_t fft_plan::reorder_units() const {
  return m_ < 2 * TILE_BITS ? std::size_t{1} << m_ : tiles_.size();
}

void fft_plan::pooled(complex* a, work_pool& pool, const spectral_product* then,
                      std::size_t min_piece, bool reordered) const {
  const std::size_t n = std::size_t{1} << m_;
  // Blocks: a power of two, so that after log2(blocks) stages every block
  // holds whole groups; several a thread, taken in turn, so that no thread
  // count is better than another and a slow core holds a stage back by one
  // piece only.
  std::size_t blocks = 1;
  while (blocks < BLOCKS_PER_THREAD * pool.threads() && blocks < LOCAL && n / (blocks * 2) >= min_piece)
    blocks *= 2;
  // Early stages (span n down to 2n / blocks): they combine only elements
  // whose index agrees below the top log2(blocks) bits, so each piece takes
  // a run of those low indices for all of them, and checks its own inputs.
  // The rows of a run lie a power of two apart, on the same cache sets, of
  // which the caches hold only a few: a run is done in parts of at most
  // LOCAL values copied row after row into a buffer of the thread.
  const std::size_t columns = n / blocks;
  // As many runs for each thread (they need not be a power of two).
  const std::size_t runs = pool.threads() * ((blocks + pool.threads() - 1) / pool.threads());
  const std::size_t most = std::min((columns + runs - 1) / runs, LOCAL / blocks);  // columns of a part
  std::vector<char> ok(runs, 0);
  pool.for_pieces(runs, 1, [&](unsigned, std::size_t first, std::size_t last) {
    std::array<complex, LOCAL> local;
    for (std::size_t run = first; run < last; ++run) {
      const std::size_t r0 = columns * run / runs, r1 = columns * (run + 1) / runs;
      bool all_safe = true;
      for (std::size_t c0 = r0; c0 < r1; c0 += most) {
        const std::size_t width = std::min(most, r1 - c0);
        for (std::size_t row = 0; row < blocks; ++row)
          std::copy_n(a + row * columns + c0, width, local.data() + row * width);
        const bool safe = bounded_twiddles_ && safe_parts(local.data(), 0, blocks * width);
        all_safe = all_safe && safe;
        // Value g of the array (g mod columns in the part) is held at row
        // g / columns of the buffer.
        auto at = [&](std::size_t g) { return local.data() + g / columns * width; };
        const complex* w = twiddles_.data();
        for (std::size_t span = n; span > columns;) {
          const std::size_t half = span / 2;
          if (safe && half > columns) {
            // This stage and the next in one pass, as stages() pairs them.
            const std::size_t quarter = half / 2;
            for (std::size_t g0 = 0; g0 < n; g0 += span)
              for (std::size_t u = 0; u < quarter; u += columns)
                butterfly_pairs(reinterpret_cast<double*>(at(g0 + u)), reinterpret_cast<double*>(at(g0 + u + quarter)),
                                reinterpret_cast<double*>(at(g0 + u + half)),
                                reinterpret_cast<double*>(at(g0 + u + half + quarter)),
                                reinterpret_cast<const double*>(w + u + c0),
                                reinterpret_cast<const double*>(w + quarter + u + c0),
                                reinterpret_cast<const double*>(w + half + u + c0), width);
            w += half + quarter;
            span /= 4;
            continue;
          }
          for (std::size_t g0 = 0; g0 < n; g0 += span)
            for (std::size_t u = 0; u < half; u += columns)
              butterflies(at(g0 + u), at(g0 + u + half), w + u + c0, width, !safe);
          w += half;
          span /= 2;
        }
        for (std::size_t row = 0; row < blocks; ++row)
          std::copy_n(local.data() + row * width, width, a + row * columns + c0);
      }
      ok[run] = all_safe;
    }
  });
  const bool checked = std::find(ok.begin(), ok.end(), 0) != ok.end();
  const std::size_t per_block = n / 2 / blocks;  // butterflies of a stage within one block
  const int span = static_cast<int>(columns);
  // Later stages: each block transformed on its own.
  pool.for_pieces(blocks, 1, [&](unsigned, std::size_t first, std::size_t last) {
    stages(a, span, 2, per_block * first, per_block * last, checked);
  });
  if (!reordered) return;
  const std::size_t units = reorder_units();
  pool.for_pieces(units, pool.piece_for(units, 1), [&](unsigned, std::size_t first, std::size_t last) {
    reorder(a, first, last, then);
  });
}

}  // namespace zorvan
