// Numerical maps of the F2 critical frequency foF2 (MHz) and the propagation
// factor M(3000)F2: a Fourier series in universal time whose coefficients are
// expansions in the modified dip latitude, the latitude and the longitude
// (CCIR Report 340; ITU-R P.1239). Single precision throughout.
#pragma once

#include <array>
#include <cstddef>

#include "magnetic_field.h"
#include "model_options.h"

namespace plasma {

inline constexpr int MAP_MONTHS = 12;
inline constexpr int MAP_LEVELS = 2;  // 1: sunspot number 0, 2: sunspot number 100
inline constexpr int FOF2_TIME_TERMS = 13;
inline constexpr int FOF2_SPACE_TERMS = 76;
inline constexpr int M3000_TIME_TERMS = 9;
inline constexpr int M3000_SPACE_TERMS = 49;

// Built from the published coefficient sets at build time. Column-major
// (month, j, k, level): month 1..12 fastest, then time term j, spatial term k,
// solar level.
// fof2_coefficients: the URSI-88 foF2 sets; ccir_fof2_coefficients: the CCIR
// foF2 sets of Report 340; m3000_coefficients: the CCIR M(3000)F2 sets.
extern const float fof2_coefficients[MAP_MONTHS * FOF2_TIME_TERMS * FOF2_SPACE_TERMS * MAP_LEVELS];
extern const float ccir_fof2_coefficients[MAP_MONTHS * FOF2_TIME_TERMS * FOF2_SPACE_TERMS * MAP_LEVELS];
extern const float m3000_coefficients[MAP_MONTHS * M3000_TIME_TERMS * M3000_SPACE_TERMS * MAP_LEVELS];

// Entry (month, j, k, level) of a table, indices as in the formulas (month and
// level from 1, j and k from 0).
float fof2_coefficient(int month, int j, int k, int level);
float m3000_coefficient(int month, int j, int k, int level);

// Time-evaluated coefficients U(k) of one (month, UT) for both solar levels.
// They depend on the month and the time only, so a grid whose columns share
// the time evaluates them once; `ccir_map` refreshes them when the key changes.
struct map_scratch {
  struct level_terms {
    bool valid = false;
    foF2_map_set maps = foF2_map_set::ursi;
    int month = 0;
    float ut = 0;
    std::array<float, FOF2_SPACE_TERMS> fof2{};
    std::array<float, M3000_SPACE_TERMS> m3000{};
  };
  std::array<level_terms, MAP_LEVELS> levels{};
  // cos(m lam), sin(m lam), m = 1..8, of the last longitude (both levels use them).
  bool lambda_valid = false;
  float lambda = 0;
  std::array<float, 9> cos_m{}, sin_m{};
  // Main-field coefficients of the last year asked for (field_model::igrf).
  field_coefficients field;
};

struct map_values {
  float fof2;   // MHz
  float m3000;  // dimensionless
};

// foF2 and M(3000)F2 of solar level `level` (1 or 2) for `month` (1..12) at
// universal time `ut` (h), east longitude `lambda`, latitude `phi` and modified
// dip latitude `mu` (degrees), with the foF2 coefficients of `maps`. Month
// and level outside their ranges are a programming error (std::out_of_range);
// the entry rejects such months first.
map_values ccir_map(float lambda, float phi, float ut, int month, float mu, int level,
                    map_scratch& scratch, foF2_map_set maps = foF2_map_set::ursi);

}  // namespace plasma
