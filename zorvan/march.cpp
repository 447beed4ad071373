#include "march.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <optional>
#include <new>
#include <stdexcept>
#include <utility>

#include "complex_parts.h"
#include "numerics.h"
#include "out_of_memory.h"
#include "threads.h"
#include "two_ray.h"
#include "units.h"

namespace zorvan {
namespace {

constexpr double MAX_PLANE_LOSS = 260.0;  // dB
// Within this share of the antenna's horizon distance sqrt(h R) the plane
// loss is the free-space one of the distance to the antenna.
constexpr double NEAR_HORIZON_SHARE = 0.10000000149011612;
constexpr double NEAR_OFFSET = 0.009999999776482582;  // m^2 under the square root
constexpr std::size_t POLL_BLOCK = std::size_t{1} << 16;  // samples of two-ray work between polls
constexpr std::size_t TWO_RAY_PIECE = 16;  // samples: a two-ray evaluation scans the whole path

// What the ground reflection weights of a step depend on. Equal bits give
// equal weights, so over uniform ground they are computed once.
struct ground_key {
  std::array<std::uint64_t, 5> bits{};
  bool valid = false;
  ground_key() = default;
  ground_key(double step, double slope, double roughness, complex q)
      : bits{std::bit_cast<std::uint64_t>(step), std::bit_cast<std::uint64_t>(slope),
             std::bit_cast<std::uint64_t>(roughness), std::bit_cast<std::uint64_t>(q.real()),
             std::bit_cast<std::uint64_t>(q.imag())},
        valid(true) {}
  bool operator==(const ground_key& o) const { return valid && o.valid && bits == o.bits; }
};

// First 0-based sample at or above height z (samples at (j - 1) dz),
// bounded for any z.
std::size_t blend_band_index(double z, double dz) {
  const double v = std::ceil(z / dz);
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(MAX_PROFILE_SAMPLES)) return MAX_PROFILE_SAMPLES;
  return static_cast<std::size_t>(v);
}

// Interference lobes the ray zone above the march must hold: from the
// steepest terrain elevation seen from the antenna (with a Fresnel margin
// and the Earth's curvature) and the antenna's clearance, at least
// 10 sqrt(f / MHz).
double lobe_count_of(const march_settings& s, const environment& env, double agl, const carrier& c) {
  const terrain_table& terrain = env.terrain;
  // size_march adds these terms in another order (ht last): not shared, each keeps its bits.
  double theta_max = 0.0;
  for (int j = 2; j <= terrain.count; ++j) {
    const double xj = terrain.range(j);
    const double hj = terrain.height(j);
    theta_max = std::max(theta_max, (hj - s.tx_height + 4.0 * std::sqrt(c.lambda * xj) -
                                     xj * xj / (2.0 * EARTH_RADIUS)) / xj);
  }
  // Floor 10 sqrt(f), clearance over terrain_at(0): the sizing's and the grid fill's counts differ.
  const long long lobes = std::max<long long>(
      std::max(truncate_index(2.0 * theta_max * agl / c.lambda),
               truncate_index(10.0 * std::sqrt(s.frequency_mhz))),
      1);
  return static_cast<double>(lobes);
}

// Loss and arrival angle at the ground of a plane, a loss above
// MAX_PLANE_LOSS held there with angle 0.
struct plane_ground_field {
  double angle;  // rad
  double loss;   // dB
};
plane_ground_field held(double angle, double loss) {
  if (loss > MAX_PLANE_LOSS) return {0.0, MAX_PLANE_LOSS};
  return {angle, loss};
}

// From the downgoing field of the step at its two lowest samples.
plane_ground_field marched_ground_field(double frequency_mhz, const std::vector<complex>& down, double dz,
                                        const environment& env) {
  const ground_loss g = ground_loss_angle(frequency_mhz, down[0], down[1], dz, env);
  return held(g.angle, g.loss);
}

// Near the antenna: the free-space loss of the distance to it, the angle of
// the line to it (clearance = antenna height above this ground).
plane_ground_field free_space_ground_field(double xi, double clearance, double lambda) {
  return held(std::atan(clearance / xi),
              20.0 * std::log10(std::sqrt(xi * xi + NEAR_OFFSET + clearance * clearance) * FOUR_PI / lambda));
}

// The output rows (1-based) strictly between xp and xi, with their ranges
// into rows; next_row, the first row not yet passed, moves past xi.
std::vector<int> rows_within(double xp, double xi, int Nr, double row_step, int& next_row,
                             step_rows& rows) {
  rows.ranges.clear();
  std::vector<int> index;
  for (; Nr >= 2 && next_row <= Nr; ++next_row) {
    const double x = (next_row - 1) * row_step;
    if (x >= xi) break;
    if (x > xp) {
      rows.ranges.push_back(x);
      index.push_back(next_row);
    }
  }
  return index;
}

// Profile sample (1-based, m and m + 1 bracket it) of output height zq,
// whose field is interpolated linearly between the two.
long long output_sample(double zq, double dz, std::size_t Nz) {
  const long long m = truncate_index(std::fabs(zq - 0.5 * dz) / dz) + 1;
  return std::clamp<long long>(m, 1, static_cast<long long>(Nz) - 1);
}

// The profile at the output heights q = 0..Nc - 1, into put(q, value).
template <class Put>
void to_output_heights(const std::vector<complex>& profile, double dz, double output_height_step,
                       std::size_t Nc, Put put) {
  for (std::size_t q = 0; q < Nc; ++q) {
    const double zq = static_cast<double>(q) * output_height_step;
    const long long m = output_sample(zq, dz, profile.size());
    const double zm = (static_cast<double>(m) - 0.5) * dz;
    const complex lo = profile[static_cast<std::size_t>(m - 1)];
    const complex hi = profile[static_cast<std::size_t>(m)];
    put(q, lo + (zq - zm) * (hi - lo) / dz);
  }
}

// Absorbing layer at height z over a range step: damping that grows with
// the square of the depth into the layer, so that the field above the
// domain top dies out before it wraps around the FFT (Levy 2000, ch. 4).
double damping_at(double z, double top, double layer, double step) {
  const double r = (z - top) / layer;
  const double alpha = 0.003 * std::pow(r, 2.0);
  return std::exp(-alpha * step);
}

}  // namespace

double ray_region_top(double output_height_step, int output_heights, double highest_terrain,
                      double tx_height, double height_step, double lambda) {
  const double nc = static_cast<double>(output_heights);
  return std::max({1.9 * output_height_step * nc, highest_terrain, tx_height, height_step}) +
         8.0 * std::sqrt(lambda * std::sqrt(EARTH_DIAMETER * output_height_step * nc));
}

ray_zone ray_zone_at(double xi, double tx_height, double ground0, double lobe_count,
                     double lambda, double ray_top, double step) {
  ray_zone z;
  z.limit = tx_height + lobe_count * (lambda / 2.0) * xi / std::max(tx_height - ground0, 0.01) +
            0.5 * (xi * xi) / EARTH_RADIUS;
  z.blend_width = 2.0 * std::sqrt(lambda * xi);
  z.ray_top = ray_top;
  z.step = step;
  return z;
}

void blend_and_mask(std::vector<complex>& next, const std::vector<complex>& marched,
                    bool first_plane, double xi, const ray_zone& zone, const vertical_grid& grid,
                    const antenna_rays& rays, two_ray_workspace& ws, std::size_t begin,
                    std::size_t end) {
  const double top = zone.ray_top;
  const double bw = zone.blend_width;
  const double layer = grid.domain_height - top;
  for (std::size_t j = begin + 1; j <= std::min(end, grid.samples); ++j) {
    const double z = static_cast<double>(j - 1) * grid.spacing;
    const complex m = marched[j - 1];
    // Share of the ray-zone field: 1 in the ray region, handed back to the
    // marched field over one blend width above it (a sharp switch would
    // radiate into the shadow).
    auto ray_share = [&] {
      if (z <= top) return 1.0;
      if (z < top + bw) return 0.5 * std::cos(PI * (z - top) / bw) + 0.5;
      return 0.0;
    };
    double u = 0.0;
    complex v;
    if (z < zone.limit || first_plane || (u = ray_share()) == 0.0) {
      v = m;
    } else {
      const complex e =
          antenna_field(rays.tx_height, xi, z, rays.frequency_mhz, rays.polarisation, *rays.env, ws);
      complex b;
      if (z >= zone.limit + bw) {
        b = e;
      } else {
        const double w = 0.5 * std::cos(PI * (z - zone.limit) / bw) + 0.5;
        b = w * m + (1.0 - w) * e;
      }
      v = u == 1.0 ? b : u * b + (1.0 - u) * m;
    }
    // Absorbing layer: damping that grows with the square of the depth
    // into the layer, over the range step just made.
    if (z > top) v *= zone.damping ? zone.damping[j - 1] : damping_at(z, top, layer, zone.step);
    next[j - 1] = v;
  }
}

void layer_damping(const vertical_grid& grid, double ray_top, double step, std::vector<double>& out) {
  out.assign(grid.samples, 1.0);
  const double layer = grid.domain_height - ray_top;
  for (std::size_t j = 1; j <= grid.samples; ++j) {
    const double z = static_cast<double>(j - 1) * grid.spacing;
    if (z > ray_top) out[j - 1] = damping_at(z, ray_top, layer, step);
  }
}

unsigned default_march_threads() {
  if (const std::optional<unsigned> set = radioprop::threads_from_environment()) return *set;
  return radioprop::free_cores();
}

void march_field(const march_settings& s, const environment& env, march_output& out) {
  march_field(s, env, out, default_march_threads());
}

namespace {

// Sizes the output for the planes of the schedule and fills in their
// ranges; the number of planes.
int size_output(const march_settings& s, const plane_schedule& schedule, std::size_t Nc,
                march_output& out) {
  const std::size_t cap = static_cast<std::size_t>(s.plane_capacity);
  out.field.capacity = s.plane_capacity;
  out.field.heights = static_cast<int>(Nc);
  out.field.data.assign(cap * Nc, complex(0.0, 0.0));
  out.plane_ranges.assign(cap, 0.0);
  out.plane_ground.assign(cap, 0.0);
  out.plane_angle.assign(cap, 0.0);
  out.plane_loss.assign(cap, 0.0);
  std::copy(schedule.ranges.begin(), schedule.ranges.end(), out.plane_ranges.begin());
  const int planes = static_cast<int>(schedule.ranges.size());
  out.plane_count = planes;
  return planes;
}

// A march in progress: the vertical sampling, the ray zone and the scratch
// are set up once (the constructor), then advance(i) takes the field to
// plane i and leaves its ground loss and its output heights in out.
class plane_march {
 public:
  plane_march(const march_settings& s, const environment& env, march_output& out, unsigned threads);
  int plane_count() const { return planes; }
  void advance(int i);

 private:
  // The ground of the step to plane slot + 1 (0-based slot >= 1).
  struct step_ground {
    double D = 0;  // m, step length
    terrain_sample mid;
    complex q;  // impedance as the march keeps it
    bool spectral_image = false;
    ground_key key() const { return ground_key(D, mid.slope, mid.roughness, q); }
  };
  // The ground as its reflection weights see it.
  static reflecting_ground reflecting(const step_ground& g) {
    const double a = std::atan(g.mid.slope);
    return {g.D, g.mid.slope, std::sin(a), std::cos(a), g.mid.roughness, g.q};
  }
  step_ground ground_of_step(std::size_t slot) const;
  // The ground weights held are not those of g (and g needs them).
  bool weights_change(const step_ground& g) const { return !g.spectral_image && !(weights_key == g.key()); }
  void start_profile(double xi);
  void step_to(std::size_t slot, double xi);
  void weights_piece(const reflecting_ground& g, std::size_t lo, std::size_t hi);
  void store_rows(const std::vector<int>& row_index);
  void blend(int i, double xi, double step);
  // Independent per-sample work, in pieces of at least 256 samples.
  template <class Body>
  void each(std::size_t n, Body&& body) {
    pool.for_pieces(n, pool.piece_for(n, 256), [&](unsigned, std::size_t lo, std::size_t hi) { body(lo, hi); });
  }

  const march_settings& s;
  const environment& env;
  march_output& out;
  const carrier c;
  const double lambda;  // m
  const double k;       // rad/m
  const plane_schedule schedule;
  const std::size_t Nc;  // output heights
  const int planes;

  const double ground0;        // m, ground under the antenna
  const double agl;            // m, antenna clearance
  const double lobe_count;     // interference lobes the ray zone holds
  const double ray_top;        // m, top of the ray region
  const double domain_height;  // m, the absorbing layer included
  const vertical_grid grid;
  const std::size_t Nz;  // profile samples
  const double dz;       // m
  std::vector<complex> field_in, field_out, ground_weights;
  work_pool pool;
  propagation_workspace ws;

  // Output rows between planes, with the samples their output heights read.
  const int Nr;
  std::vector<std::size_t> row_samples;
  const double row_step;
  int next_row = 1;  // first output row not yet passed
  step_rows rows;

  const antenna_rays rays;
  // The two-ray evaluations use scratch tables: one per thread.
  std::vector<two_ray_workspace> two_ray_ws;
  const double near_range;

  std::vector<std::pair<std::size_t, std::size_t>> pieces;  // samples of the blend, by piece
  deferred_half_step second_half;  // of the step to the plane being blended
  ground_key weights_key;
  std::vector<double> damping;
  double damping_step = std::numeric_limits<double>::quiet_NaN();
};

plane_march::plane_march(const march_settings& s_, const environment& env_, march_output& out_,
                         unsigned threads)
    : s(s_),
      env(env_),
      out(out_),
      c(carrier_at(s.frequency_mhz)),
      lambda(c.lambda),
      k(c.k),
      schedule(plan_planes(s, env)),
      Nc(static_cast<std::size_t>(std::max(s.output_heights, 0))),
      planes(size_output(s, schedule, Nc, out)),
      ground0(terrain_at(0.0, env).height),
      agl(s.tx_height - ground0),
      lobe_count(lobe_count_of(s, env, agl, c)),
      ray_top(ray_region_top(s.output_height_step, s.output_heights, schedule.highest_terrain,
                             s.tx_height, s.height_step, lambda)),
      domain_height(ray_top / (1.0 - ABSORBER_SHARE)),
      grid(vertical_sampling(domain_height, lambda, s.height_step, s.range_step, agl)),
      Nz(grid.samples),
      dz(grid.spacing),
      field_in(Nz),
      field_out(Nz),
      ground_weights(Nz),
      pool(threads),
      Nr(std::max(s.output_ranges, 0)),
      row_step(Nr >= 2 ? s.max_range / (Nr - 1) : 0.0),
      rays{s.tx_height, s.frequency_mhz, s.polarisation, &env},
      two_ray_ws(pool.threads()),
      near_range(NEAR_HORIZON_SHARE * std::sqrt(std::fabs(s.tx_height - ground0) * EARTH_RADIUS)) {
  out.sample_count = static_cast<int>(Nz);
  ws.pool = &pool;
  ws.spectrum_a.assign(grid.fft_size, complex(0.0, 0.0));
  ws.spectrum_b.assign(grid.fft_size, complex(0.0, 0.0));

  for (int i = 1; i <= planes; ++i) out.plane_loss[static_cast<std::size_t>(i - 1)] = -10.0;

  out.row_field.capacity = Nr;
  out.row_field.heights = static_cast<int>(Nc);
  out.row_field.data.assign(static_cast<std::size_t>(Nr) * Nc, complex(0.0, 0.0));
  out.row_solved.assign(static_cast<std::size_t>(Nr), 0);
  for (std::size_t q = 0; q < Nc; ++q) {
    const long long m = output_sample(static_cast<double>(q) * s.output_height_step, dz, Nz);
    for (const long long j : {m - 1, m})
      if (row_samples.empty() || row_samples.back() < static_cast<std::size_t>(j))
        row_samples.push_back(static_cast<std::size_t>(j));
  }
  rows.samples = &row_samples;
}

void plane_march::advance(int i) {
  s.interrupt.check();
  const std::size_t slot = static_cast<std::size_t>(i - 1);
  const double xi = out.plane_ranges[slot];
  const double hg = terrain_at(xi, env).height;
  out.plane_ground[slot] = hg;

  if (i == 1)
    start_profile(xi);
  else
    step_to(slot, xi);

  const double step = i == 1 ? xi : xi - out.plane_ranges[slot - 1];
  blend(i, xi, step);

  // The blend also finished the step's downgoing ground field.
  const plane_ground_field g =
      xi > near_range ? marched_ground_field(s.frequency_mhz, ws.spectrum_a, dz, env)
                      : free_space_ground_field(xi, s.tx_height - hg, lambda);
  out.plane_angle[slot] = g.angle;
  out.plane_loss[slot] = g.loss;

  // Output heights, interpolated linearly between the two nearest samples.
  to_output_heights(field_out, dz, s.output_height_step, Nc, [&](std::size_t q, complex v) {
    out.field(i, static_cast<int>(q) + 1) = v;
  });
}

// Starting profile at the first plane: direct and ground-reflected rays, in
// blocks with a poll between them (a profile of millions of samples takes
// seconds).
void plane_march::start_profile(double xi) {
  for (std::size_t b = 0; b < Nz; b += POLL_BLOCK) {
    if (b > 0) s.interrupt.check();
    const std::size_t n = std::min(Nz - b, POLL_BLOCK);
    pool.for_pieces(n, pool.piece_for(n, TWO_RAY_PIECE), [&](unsigned part, std::size_t lo, std::size_t hi) {
      for (std::size_t j = b + lo + 1; j <= b + hi; ++j) {
        const double z = (static_cast<double>(j) - 0.5) * dz;
        const two_ray_result r = two_ray_field(s.tx_height, 0.0, z, xi, s.frequency_mhz,
                                               s.polarisation, env, two_ray_ws[part]);
        const double gd = pattern_gain(zenith_angle(z - s.tx_height, xi), env);
        const double gr = pattern_gain(zenith_angle(-(z + s.tx_height), xi), env);
        const complex f = ray_amplitude(lambda, gd) * r.direct + ray_amplitude(lambda, gr) * r.reflected;
        field_in[j - 1] = f;
        field_out[j - 1] = f;
      }
    });
  }
}

// One split-step from the plane before to xi over the ground at mid-step,
// solving the output rows passed on the way.
plane_march::step_ground plane_march::ground_of_step(std::size_t slot) const {
  const double xp = out.plane_ranges[slot - 1];
  const double xi = out.plane_ranges[slot];
  step_ground g;
  g.D = xi - xp;
  g.mid = terrain_at((xp + xi) / 2.0, env);
  g.q = complex(g.mid.impedance_re, g.mid.impedance_im);
  if (s.polarisation == 1) g.q = 1.0 / g.q;
  // Vertical polarisation over level ground: the image is reflected
  // component by component at each plane wave's own angle.
  g.spectral_image = s.polarisation != 1 && g.mid.slope == 0.0;
  return g;
}

void plane_march::step_to(std::size_t slot, double xi) {
  const double xp = out.plane_ranges[slot - 1];
  const step_ground g = ground_of_step(slot);
  const image_reflection image{g.q, g.mid.roughness};
  if (weights_change(g)) {
    const reflecting_ground r = reflecting(g);
    each(Nz, [&](std::size_t lo, std::size_t hi) { weights_piece(r, lo, hi); });
    weights_key = g.key();
  }
  const std::vector<int> row_index = rows_within(xp, xi, Nr, row_step, next_row, rows);
  // The second half step goes with the blend, piece by piece (one barrier fewer).
  propagate_plane(field_out, field_in, xp, xi, grid, s.frequency_mhz, s.height_step, env,
                  ground_weights, ws, g.spectral_image ? &image : nullptr, &rows, &second_half);
  store_rows(row_index);
}

// The ground reflection weights of a step, samples [lo, hi). They depend on
// the step and the ground at mid-step only: over uniform ground they repeat
// from plane to plane.
void plane_march::weights_piece(const reflecting_ground& g, std::size_t lo, std::size_t hi) {
  ground_reflection_weights(g, dz, k, lo + 1, hi - lo, ground_weights.data() + lo);
}

// The fields of the output rows the step passed, at the output heights.
void plane_march::store_rows(const std::vector<int>& row_index) {
  for (std::size_t r = 0; r < row_index.size(); ++r) {
    const int j = row_index[r];
    to_output_heights(rows.profiles[r], dz, s.output_height_step, Nc, [&](std::size_t q, complex v) {
      out.row_field(j, static_cast<int>(q) + 1) = v;
    });
    out.row_solved[static_cast<std::size_t>(j - 1)] = 1;
  }
}

// The field that feeds the next step (blend_and_mask over the profile),
// step the range step that brought the field to plane i.
void plane_march::blend(int i, double xi, double step) {
  ray_zone zone = ray_zone_at(xi, s.tx_height, ground0, lobe_count, lambda, ray_top, step);
  // Regular steps repeat the damping of the layer.
  if (std::bit_cast<std::uint64_t>(step) != std::bit_cast<std::uint64_t>(damping_step)) {
    layer_damping(grid, ray_top, step, damping);
    damping_step = step;
  }
  zone.damping = damping.data();
  // The two-ray evaluations lie in one band of samples: the band and the
  // cheap samples below and above it are each shared evenly.
  std::size_t band0 = 0, band1 = 0;
  if (i > 1) {
    band0 = std::min(Nz, blend_band_index(zone.limit, dz));
    band1 = std::clamp(blend_band_index(zone.ray_top + zone.blend_width, dz), band0, Nz);
  }
  // The ground weights of the next step, when they change, go with the
  // first block (nothing reads them until that step).
  std::optional<step_ground> next;
  std::optional<reflecting_ground> next_ground;
  std::size_t weight_pieces = 0, weight_piece = 1;
  if (i < planes) {
    next = ground_of_step(static_cast<std::size_t>(i));
    if (weights_change(*next)) {
      next_ground = reflecting(*next);
      weight_piece = pool.piece_for(Nz, 256);
      weight_pieces = (Nz + weight_piece - 1) / weight_piece;
    }
  }
  // A wide band goes in blocks with a poll between them; the cheap
  // samples go with the first.
  for (std::size_t b = band0;; b += POLL_BLOCK) {
    if (b > band0) s.interrupt.check();
    const std::size_t e = std::min(band1, b + POLL_BLOCK);
    const bool first_block = b == band0;
    // Short pieces where the rays are evaluated, long ones elsewhere.
    pieces.clear();
    auto cut = [&](std::size_t first, std::size_t last, std::size_t piece) {
      for (std::size_t p = first; p < last; p += piece) pieces.push_back({p, std::min(last, p + piece)});
    };
    if (first_block) cut(0, band0, pool.piece_for(band0, 1024));
    cut(b, e, pool.piece_for(e - b, TWO_RAY_PIECE));
    if (first_block) cut(band1, Nz, pool.piece_for(Nz - band1, 1024));
    // The step's ground field goes first, as the longest piece.
    const std::size_t ground = first_block && i > 1 ? 1 : 0;
    const std::size_t extra = first_block ? weight_pieces : 0;
    pool.for_pieces(ground + pieces.size() + extra, 1, [&](unsigned part, std::size_t lo, std::size_t hi) {
      for (std::size_t t = lo; t < hi; ++t) {
        if (t < ground) {
          second_half.ground_field();
          continue;
        }
        const std::size_t p = t - ground;
        if (p >= pieces.size()) {
          const std::size_t w = p - pieces.size();
          weights_piece(*next_ground, w * weight_piece, std::min(Nz, (w + 1) * weight_piece));
          continue;
        }
        if (i > 1) second_half.run(pieces[p].first, pieces[p].second);
        blend_and_mask(field_in, field_out, i == 1, xi, zone, grid, rays, two_ray_ws[part],
                       pieces[p].first, pieces[p].second);
      }
    });
    if (extra > 0) weights_key = next->key();
    if (e >= band1) break;
  }
}

}  // namespace

void march_field(const march_settings& s, const environment& env, march_output& out,
                 unsigned threads) {
  plane_march march(s, env, out, threads);
  for (int i = 1; i <= march.plane_count(); ++i) march.advance(i);
}

}  // namespace zorvan
