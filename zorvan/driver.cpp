#include "driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "march.h"
#include "point_loss.h"

namespace zorvan {
namespace {

// Height of the first strict local minimum of modified refractivity among
// levels 3..K-1 of profile p (the base of a trapping layer), 0 without one.
double trap_height(const refractivity& r, int p) {
  if (r.levels < 4) return 0.0;
  for (int k = 3; k <= r.levels - 1; ++k) {
    const double v = r.value(p, k) + 1e-10;
    if (v < r.value(p, k - 1) && v < r.value(p, k + 1)) return r.height(p, k);
  }
  return 0.0;
}

// Losses above MAX_LOSS are stored as MAX_LOSS and negative ones as 0; a
// loss that is not a number stays NaN rather than read as the best signal.
double stored_loss(double loss) {
  if (loss > MAX_LOSS) return MAX_LOSS;
  if (loss <= 0.0) return 0.0;
  return loss;
}

std::string reference_blocked_text(double tx_height, double range) {
  char text[240];
  std::snprintf(text, sizeof text,
                "input 1 (ht): the antenna at %.9g m stands too close to the ground: its reference "
                "point %.3g m away at the same height is hidden by the ground",
                tx_height, range);
  return text;
}

// Sizing of the march; the decimals are single-precision values widened.
constexpr double LOBES_PER_ROOT_MHZ = 0.15000000596046448;  // interference lobes per sqrt(f / MHz), at least
constexpr double SPREAD_MIN_HEIGHT = 0.10000000149011612;  // m: higher points count in the terrain spread
// The range step as a share of the Fresnel length dz^2 / lambda of the
// height step: at most STEP_SHARE, and STEP_SHARE_LOW where no other bound
// holds (at most MAX_QUIET_STEP m).
constexpr double STEP_SHARE = 0.10000000149011612;
constexpr double STEP_SHARE_LOW = 0.00800000037997961;
constexpr double MAX_QUIET_STEP = 250.0;  // m

// Points of the grid fill between two asks of the interrupt poll.
constexpr int POINTS_PER_POLL = 256;

}  // namespace

march_sizes size_march(const inputs& in, const environment& env) {
  const terrain_table& t = env.terrain;
  const refractivity& refr = env.refr;
  const int M = t.count;
  const double lambda = carrier_at(in.frequency_mhz).lambda;
  const double f = in.frequency_mhz;
  const double X = in.max_range;
  const double ht = in.tx_height;

  // The march's lobe_count_of adds these terms in another order (ht first): not shared, each keeps its bits.
  double theta = 0.0;
  for (int j = 2; j <= M; ++j) {
    const double d = t.range(j);
    theta = std::max(theta, (t.height(j) + 4.0 * std::sqrt(lambda * d) - d * d / (2.0 * EARTH_RADIUS) - ht) / d);
  }
  const double g1 = t.height(1);
  const double a = ht - g1;
  const long long n1 = truncate_index(2.0 * theta * a / lambda);
  // Floor 0.15 sqrt(f) here; the march's (10 sqrt(f), over terrain_at(0)) and the grid fill's differ.
  const long long n2 = std::max<long long>(
      std::max(truncate_index(LOBES_PER_ROOT_MHZ * std::sqrt(f)), n1), 1);
  const double z_est = g1 + 0.5 * (X * X) / EARTH_RADIUS +
                       static_cast<double>(n2) * (lambda / 2.0) * X / std::max(a, 1e-4);

  // Duct scales: evaporation-duct heights and trapping-layer bases.
  double D = 0.0;
  double T = 0.0;
  for (int p = 1; p <= refr.profiles; ++p) {
    D += refr.height(p, 1);
    T += 0.75 * trap_height(refr, p);
  }

  // Terrain spread about the antenna over the points above the sea.
  double sum = 0.0;
  int count = 0;
  for (int j = 1; j <= M; ++j) {
    if (t.height(j) > SPREAD_MIN_HEIGHT) {
      sum += (t.height(j) - ht) * (t.height(j) - ht);
      ++count;
    }
  }
  const double S = count > 0 ? std::sqrt(sum / count) : 0.0;

  const double l_lo = std::sqrt(2000.0 * lambda);
  const double l_hi = std::sqrt(X * lambda / 2.0);
  const double L1 = std::min(std::max({D, T / refr.profiles, l_lo}), l_hi);
  const double L2 = std::min(std::max(S, l_lo), l_hi);

  march_sizes m;
  m.height_step = std::sqrt(L1 * L2);
  const double A = m.height_step * m.height_step / std::min(lambda, 100.0);
  m.range_step = std::max(4.0 * lambda,
                          std::min(STEP_SHARE * A,
                                   std::max(X / 1500.0,
                                            std::max(2.0, std::min(STEP_SHARE_LOW * A, MAX_QUIET_STEP)))));
  const double nx = std::trunc(2.0 * X / m.range_step);
  const double capacity = std::max(static_cast<double>(M) + 1.0, nx == nx ? nx : 0.0);
  if (capacity > MAX_GRID_VALUES)
    throw radioprop::out_of_memory("out of memory: the march needs " +
                                   radioprop::whole_number(capacity) + " planes" +
                                   radioprop::about_gigabytes(capacity * 40.0));
  m.plane_capacity = static_cast<int>(capacity);
  m.domain_top = std::max(2.0 * std::sqrt(lambda * X) + std::max(2.0 * m.height_step, ht),
                          std::min(z_est, in.max_height));
  m.lobe_count = n1;
  return m;
}

march_settings settings_for(const inputs& in, const march_sizes& sizes) {
  march_settings s;
  s.frequency_mhz = in.frequency_mhz;
  s.tx_height = in.tx_height;
  s.polarisation = in.polarisation;
  s.max_range = in.max_range;
  s.range_step = sizes.range_step;
  s.height_step = sizes.height_step;
  s.plane_capacity = sizes.plane_capacity;
  s.domain_top = sizes.domain_top;
  s.output_height_step = in.max_height / (in.height_count - 1);
  s.output_heights = in.height_count;
  s.output_ranges = in.range_count;
  return s;
}

std::vector<double> loss_grid_driver(const inputs& in, const environment& env,
                                     const radioprop::interrupt_poll& interrupt, unsigned threads) {
  const int Nr = in.range_count;
  const int Nc = in.height_count;
  if (Nr < 2 || Nc < 2) throw std::invalid_argument("loss_grid_driver: Nr and Nc must be at least 2");
  const double grid_values = static_cast<double>(Nr) * static_cast<double>(Nc);
  if (grid_values > MAX_GRID_VALUES)
    throw radioprop::out_of_memory("out of memory: the loss grid needs " +
                                   radioprop::whole_number(Nr) + " x " + radioprop::whole_number(Nc) +
                                   " values" + radioprop::about_gigabytes(grid_values * 8.0));

  const march_sizes sizes = size_march(in, env);
  const double field_values = static_cast<double>(sizes.plane_capacity) * static_cast<double>(Nc);
  // The marched field is a complex value per plane and output height.
  const std::string march_text =
      "out of memory: the march needs " + radioprop::whole_number(sizes.plane_capacity) +
      " planes x " + radioprop::whole_number(Nc) + " heights" +
      radioprop::about_gigabytes(field_values * 16.0);
  if (field_values > MAX_GRID_VALUES) throw radioprop::out_of_memory(march_text);

  const std::size_t rows = static_cast<std::size_t>(Nr);
  std::vector<double> grid(rows * static_cast<std::size_t>(Nc), BELOW_GROUND_LOSS);
  const carrier c = carrier_at(in.frequency_mhz);
  const double lambda = c.lambda;
  const double dx_out = in.max_range / (Nr - 1);
  const double dz_out = in.max_height / (Nc - 1);

  const point_context ctx(in.tx_height, in.frequency_mhz, in.polarisation, sizes.height_step, env);
  // Every loss is taken against the direct field at lambda / (4 pi) from the
  // antenna at its own height; where rising terrain or the Earth's curvature
  // hides that point its field is 0 and no loss can be formed.
  if (!(std::abs(ctx.reference) > 0.0) || !std::isfinite(std::abs(ctx.reference)))
    throw std::invalid_argument(reference_blocked_text(in.tx_height, 0.5 / c.k));

  march_output marched;
  march_settings settings = settings_for(in, sizes);
  settings.interrupt = interrupt;
  try {
    march_field(settings, env, marched, threads > 0 ? threads : default_march_threads());
  } catch (const radioprop::out_of_memory&) {
    throw;
  } catch (const std::bad_alloc&) {
    // Once the samples are known, their profiles, spectra and weights are
    // the large storage, about 20 complex values a sample.
    if (marched.sample_count > 0)
      throw radioprop::out_of_memory("out of memory: the march needs " +
                                     radioprop::whole_number(marched.sample_count) + " samples a plane" +
                                     radioprop::about_gigabytes(marched.sample_count * 320.0));
    throw radioprop::out_of_memory(march_text);
  }

  // Above z_lim the ray-optics field is used directly.
  const long long n_r = truncate_index(std::round(0.125 * std::sqrt(in.frequency_mhz)));
  // Floor round(0.125 sqrt(f)) over the sizing's n1; the march's lobe_count_of has its own floor and clearance.
  const long long n3 = std::max<long long>(std::max(n_r, sizes.lobe_count), 1);
  const double zone_scale = static_cast<double>(n3) * lambda / 2.0;

  double g0 = 0.0;
  int since_poll = 0;
  for (int j = 1; j <= Nr; ++j) {
    const double x = (j - 1) * dx_out;
    const double g = terrain_at(x, env).height;
    if (j == 1) g0 = g;
    const double ha = std::max(in.tx_height - g0, 0.01);
    const double z_lim = g0 + zone_scale * x / ha + 0.5 * (x * x) / EARTH_RADIUS + 10000.0;
    for (int i = 1; i <= Nc; ++i) {
      const double z = (i - 1) * dz_out;
      if (z <= g - 1e-20) continue;
      if (++since_poll == POINTS_PER_POLL) {
        since_poll = 0;
        interrupt.check();
      }
      // Rows between planes have a field solution of their own.
      const complex* solved = marched.row_solved[static_cast<std::size_t>(j - 1)]
                                  ? &marched.row_field.data[static_cast<std::size_t>(i - 1) * rows +
                                                            static_cast<std::size_t>(j - 1)]
                                  : nullptr;
      const double loss = z > z_lim ? point_field(x, z, ctx).loss
                                    : point_loss(x, z, marched.field, marched.plane_ranges,
                                                 marched.plane_count, dz_out, ctx, solved)
                                          .loss;
      grid[static_cast<std::size_t>(i - 1) * rows + static_cast<std::size_t>(j - 1)] = stored_loss(loss);
    }
  }
  return grid;
}

}  // namespace zorvan
