#include "noise.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "noise_tables.h"

namespace hf {

namespace {

// Views of one month's blocks with the indices of the Fortran arrays (0-based).
struct month_tables {
  const double* base;
  // The first index runs fastest: 29 values of j, then 16 of k, then the 4-hour block.
  double fakp(int j, int k, int block) const { return base[j + 29 * (k + 16 * block)]; }
  double fakabp(int i, int block) const { return base[FAKP_VALUES + i + 2 * block]; }
  double dud(int i, int row, int kind) const {
    return base[FAKP_VALUES + FAKABP_VALUES + i + 5 * (row + 12 * kind)];
  }
  double fam(int i, int row) const { return base[FAKP_VALUES + FAKABP_VALUES + DUD_VALUES + i + 14 * row]; }
};

// The returned view points into the shared coefficient array and owns nothing.
month_tables tables_of(int month) {
  if (month < 1 || month > 12) throw std::out_of_range("month outside 1..12");
  return {noise_coefficients + static_cast<std::size_t>(month - 1) * NOISE_MONTH_VALUES};
}

// Horner polynomial of degree 6 on fam(offset .. offset + 6, row).
double frequency_polynomial(const month_tables& t, int row, int offset, double u) {
  double p = u * t.fam(offset, row) + t.fam(offset + 1, row);
  for (int k = 2; k < 7; ++k) p = u * p + t.fam(offset + k, row);
  return p;
}

double decile_polynomial(const month_tables& t, int row, int kind, double x) {
  double p = x * t.dud(0, row, kind) + t.dud(1, row, kind);
  for (int k = 2; k < 5; ++k) p = x * p + t.dud(k, row, kind);
  return p;
}

// The 4-hour block's noise factor and deciles at the point.
noise_term block_noise(const month_tables& t, int block, const geo_point& rx, double f) {
  double lon = rx.lon;
  while (lon < 0.0) lon += 360.0;
  while (lon >= 360.0) lon -= 360.0;
  const double q = lon * DEG / 2.0;
  const double qp = rx.lat * DEG + PI / 2.0;
  double fam1 = 0.0;
  for (int j = 0; j < 29; ++j) {
    // Slot k = 15 holds the constant term of the longitude series; slots 0 to 14 hold the sine
    // coefficients.
    double z = t.fakp(j, 15, block);
    for (int k = 0; k < 15; ++k) z += std::sin((k + 1) * q) * t.fakp(j, k, block);
    fam1 += std::sin((j + 1) * qp) * z;
  }
  fam1 += t.fakabp(0, block) + t.fakabp(1, block) * qp;
  // Rows 0 to 5 serve the northern hemisphere and the equator, rows 6 to 11 the southern.
  const int row = block + (rx.lat < 0.0 ? 6 : 0);
  // This is u1 at 1 MHz: (8 * 1 - 11) / 4 = -0.75. At 10 MHz u1 is 1.25.
  const double u0 = -0.75;
  const double u1 = (8.0 * std::pow(2.0, std::log10(f)) - 11.0) / 4.0;
  // The factor 2 - P stands in for 1 / P when P is near 1, so that at 1 MHz the result comes back
  // close to the mapped value fam1.
  const double c = fam1 * (2.0 - frequency_polynomial(t, row, 0, u0)) - frequency_polynomial(t, row, 7, u0);
  noise_term n;
  n.fa = c * frequency_polynomial(t, row, 0, u1) + frequency_polynomial(t, row, 7, u1);
  // Above 20 MHz the deciles keep their 20 MHz value, while fa still follows f.
  const double x = std::log10(std::min(f, 20.0));
  n.upper = decile_polynomial(t, row, 0, x);
  n.lower = decile_polynomial(t, row, 1, x);
  return n;
}

// Interpolates in power, not in decibels: halfway between 0 and 10 dB gives 10 log10(5.5), about
// 7.4 dB.
double blend(double a, double b, double w) {
  const double pa = std::pow(10.0, a / 10.0), pb = std::pow(10.0, b / 10.0);
  return 10.0 * std::log10(pa + w * (pb - pa));
}

struct environment_constants {
  double c, d, upper, lower;
};

// Indexed by the enum value, so the rows must stay in the order of man_made_environment.
constexpr environment_constants ENVIRONMENTS[4] = {
    {76.8, 27.7, 11.0, 6.7},  // city
    {72.5, 27.7, 10.6, 5.3},  // residential
    {67.2, 27.7, 9.2, 4.6},   // rural
    {53.6, 28.6, 9.2, 4.6},   // quiet rural
};

}  // namespace

noise_term atmospheric_noise(const geo_point& rx, int month, double t, double f) {
  const month_tables tab = tables_of(month);
  // The zone from the longitude within half a turn: 190 and -170 degrees are
  // one meridian and one local time.
  double local = std::fmod(t + std::trunc(std::remainder(rx.lon, 360.0) / 15.0), 24.0);
  if (local < 0.0) local += 24.0;
  const int block = std::min(static_cast<int>(local / 4.0), 5);
  const int next = (block + 1) % 6;
  const double w = std::fmod(local, 4.0) / 4.0;
  const noise_term a = block_noise(tab, block, rx, f), b = block_noise(tab, next, rx, f);
  return {blend(a.fa, b.fa, w), blend(a.upper, b.upper, w), blend(a.lower, b.lower, w)};
}

noise_term man_made_noise(man_made_environment env, double f) {
  const environment_constants& e = ENVIRONMENTS[static_cast<int>(env)];
  return {e.c - e.d * std::log10(f), e.upper, e.lower};
}

noise_term galactic_noise(double f) { return {52.0 - 23.0 * std::log10(f), 2.0, 2.0}; }

namespace {

// Combined distribution of log-normal noise powers with deciles `upper` or
// `lower` (sigma = decile / 1.282; the galactic one fixed at 1.56 dB).
double combined(const noise_term* terms, bool upper, double& decile) {
  const double c = 10.0 / std::log(10.0);
  double alpha = 0.0, beta = 0.0, gamma = 0.0;
  bool wide = false;
  for (int i = 0; i < 3; ++i) {
    const double d = upper ? terms[i].upper : terms[i].lower;
    if (d > 12.0) wide = true;
    const double sigma = i == 2 ? 1.56 : d / 1.282;
    // Work is in natural-log units: e is the log of the source's mean power, which exceeds its
    // median by half the squared sigma. The loop sums means in alpha, variances in beta and
    // medians in gamma.
    const double e = terms[i].fa / c + sigma * sigma / (2.0 * c * c);
    alpha += std::exp(e);
    beta += std::exp(2.0 * e) * (std::exp((sigma / c) * (sigma / c)) - 1.0);
    gamma += std::exp(terms[i].fa / c);
  }
  // With a decile above 12 dB, the spread comes from the mean-to-median ratio instead of the
  // variance, and the returned median reduces to c * log(gamma), the plain sum of medians.
  const double sigma_t = wide ? c * std::sqrt(2.0 * std::log(alpha / gamma))
                              : c * std::sqrt(std::log(1.0 + beta / (alpha * alpha)));
  decile = 1.282 * sigma_t;
  return c * (std::log(alpha) - sigma_t * sigma_t / (2.0 * c * c));
}

}  // namespace

noise_budget noise_at(const geo_point& rx, int month, double t, double f, man_made_environment env) {
  noise_budget n;
  n.atmospheric = atmospheric_noise(rx, month, t, f);
  n.man_made = man_made_noise(env, f);
  n.galactic = galactic_noise(f);
  n.median_sum = power_sum({n.atmospheric.fa, n.man_made.fa, n.galactic.fa});
  // The order matters: combined() gives index 2 the fixed galactic sigma.
  const noise_term terms[3] = {n.atmospheric, n.man_made, n.galactic};
  const double fu = combined(terms, true, n.total.upper);
  const double fl = combined(terms, false, n.total.lower);
  // The upper and lower deciles each imply a median; the smaller is kept, while each side keeps
  // its own decile.
  n.total.fa = std::min(fu, fl);
  return n;
}

// Uses the plain median sum, not total.fa, and equals pr minus noise_power(n.median_sum,
// bandwidth).
double signal_to_noise(double pr, const noise_budget& n, double bandwidth) {
  return pr - n.median_sum - 10.0 * std::log10(bandwidth) + 204.0;
}

// For example, fa = 40 in 1000 Hz gives 40 + 30 - 204 = -134 dBW.
double noise_power(double fa, double bandwidth) { return fa + 10.0 * std::log10(bandwidth) - 204.0; }

}  // namespace hf
