/*
 * Turns the coefficient tables into foF2 and M(3000)F2 at one point in two stages. The Fourier
 * series in time is first summed into one value per spatial term, then those values are summed
 * over powers of sin mu and the longitude orders. The first stage and the longitude sines and
 * cosines are kept in the caller's scratch and redone only when their keys change. Since each call
 * may rewrite the scratch, concurrent callers need one each.
 */
#include "ccir_map.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace plasma {
namespace {

constexpr float PI = 3.1415927f;

// Longitude orders of the spatial expansion and the number of latitude pairs
// (powers of sin mu) of each order.
constexpr std::array<int, 8> FOF2_PAIRS = {12, 9, 5, 2, 1, 1, 1, 1};
constexpr std::array<int, 6> M3000_PAIRS = {8, 6, 3, 2, 1, 1};
// Main terms plus two per pair must equal the table's spatial terms: 12 + 2 * 32 = 76 for foF2, 7
// + 2 * 21 = 49 for M(3000)F2.
constexpr int FOF2_MAIN = 12;
constexpr int M3000_MAIN = 7;
constexpr int FOF2_HARMONICS = 6;
constexpr int M3000_HARMONICS = 4;

// Keys compare bit patterns, so -0 and +0 (or two NaNs) never share an entry by accident.
bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

void check(int month, int level) {
  if (month < 1 || month > MAP_MONTHS) throw std::out_of_range("map month outside 1..12");
  if (level < 1 || level > MAP_LEVELS) throw std::out_of_range("map level outside 1..2");
}

// For foF2 a step in j moves 12 floats, in k 12 * 13 = 156, and in level 156 * 76 = 11856. Only
// month and level are checked by the callers; j and k must already be in range.
std::size_t entry(int month, int j, int k, int level, int jn, int kn) {
  return static_cast<std::size_t>(month - 1) +
         MAP_MONTHS * (static_cast<std::size_t>(j) +
                       jn * (static_cast<std::size_t>(k) + kn * static_cast<std::size_t>(level - 1)));
}

// U(k) = c0 + sum_n (c(2n-1) sin(nT) + c(2n) cos(nT)).
template <std::size_t K>
void time_terms(const float* table, int jn, int harmonics, int month, int level, float t,
                std::array<float, K>& u) {
  float sn[FOF2_HARMONICS + 1], cn[FOF2_HARMONICS + 1];
  for (int n = 1; n <= harmonics; ++n) {
    sn[n] = std::sin(static_cast<float>(n) * t);
    cn[n] = std::cos(static_cast<float>(n) * t);
  }
  for (std::size_t k = 0; k < K; ++k) {
    // Points at time term 0 of this month, so term j lies at c[12 * j]: harmonic 1 reads c[12] for
    // the sine and c[24] for the cosine.
    const float* c = table + entry(month, 0, static_cast<int>(k), level, jn, static_cast<int>(K));
    float sum = c[0];
    for (int n = 1; n <= harmonics; ++n)
      sum = sum + (c[MAP_MONTHS * (2 * n - 1)] * sn[n] + c[MAP_MONTHS * (2 * n)] * cn[n]);
    u[k] = sum;
  }
}

// sum_q U(q) s^q over the main terms, then the pairs
// s^q cphi^m (U(i) cos(m lam) + U(i+1) sin(m lam)).
template <std::size_t K, std::size_t M>
float expansion(const std::array<float, K>& u, int main_terms, const std::array<int, M>& pairs,
                float s, float cphi, const map_scratch& h) {
  float sum = 0.0f;
  float sq = 1.0f;
  for (int q = 0; q < main_terms; ++q) {
    sum = sum + u[q] * sq;
    sq = sq * s;
  }
  // The pairs follow the main terms directly, and i runs on across the orders without a reset.
  std::size_t i = main_terms;
  float cm = 1.0f;
  for (std::size_t m = 1; m <= M; ++m) {
    cm = cm * cphi;
    const float cosm = h.cos_m[m];
    const float sinm = h.sin_m[m];
    float sp = 1.0f;
    for (int q = 0; q < pairs[m - 1]; ++q) {
      sum = sum + sp * cm * (u[i] * cosm + u[i + 1] * sinm);
      sp = sp * s;
      i += 2;
    }
  }
  return sum;
}

}  // namespace

float fof2_coefficient(int month, int j, int k, int level) {
  check(month, level);
  return fof2_coefficients[entry(month, j, k, level, FOF2_TIME_TERMS, FOF2_SPACE_TERMS)];
}

float m3000_coefficient(int month, int j, int k, int level) {
  check(month, level);
  return m3000_coefficients[entry(month, j, k, level, M3000_TIME_TERMS, M3000_SPACE_TERMS)];
}

map_values ccir_map(float lambda, float phi, float ut, int month, float mu, int level,
                    map_scratch& scratch, foF2_map_set maps) {
  check(month, level);
  auto& terms = scratch.levels[level - 1];
  // The level is not compared because it already selects the slot.
  if (!(terms.valid && terms.maps == maps && terms.month == month && same(terms.ut, ut))) {
    // 0 h gives -PI, 12 h gives 0 and 18 h gives PI / 2.
    const float t = (ut / 12.0f - 1.0f) * PI;  // hour angle (UT - 12) * 15 degrees
    time_terms(m3000_coefficients, M3000_TIME_TERMS, M3000_HARMONICS, month, level, t, terms.m3000);
    time_terms(maps == foF2_map_set::ccir ? ccir_fof2_coefficients : fof2_coefficients, FOF2_TIME_TERMS,
               FOF2_HARMONICS, month, level, t, terms.fof2);
    terms.valid = true;
    terms.maps = maps;
    terms.month = month;
    terms.ut = ut;
  }
  const float s = std::sin(mu * PI / 180.0f);
  const float cphi = std::cos(phi * PI / 180.0f);
  if (!(scratch.lambda_valid && same(scratch.lambda, lambda))) {
    const float lam = lambda * PI / 180.0f;
    // Fills orders 1 to 8, enough for foF2; M(3000)F2 reads the first six.
    for (std::size_t m = 1; m < scratch.cos_m.size(); ++m) {
      scratch.cos_m[m] = std::cos(static_cast<float>(m) * lam);
      scratch.sin_m[m] = std::sin(static_cast<float>(m) * lam);
    }
    scratch.lambda_valid = true;
    scratch.lambda = lambda;
  }
  map_values v;
  v.m3000 = expansion(terms.m3000, M3000_MAIN, M3000_PAIRS, s, cphi, scratch);
  v.fof2 = expansion(terms.fof2, FOF2_MAIN, FOF2_PAIRS, s, cphi, scratch);
  return v;
}

}  // namespace plasma
