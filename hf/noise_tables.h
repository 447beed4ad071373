// The CCIR atmospheric-noise coefficients of the twelve months, as read from
// the monthly coefficient files (Fortran order: first index fastest).
#pragma once

#include <cstddef>

namespace hf {

inline constexpr std::size_t FAKP_VALUES = 29 * 16 * 6;   // fakp(j, k, block)
inline constexpr std::size_t FAKABP_VALUES = 2 * 6;       // fakabp(i, block)
inline constexpr std::size_t DUD_VALUES = 5 * 12 * 5;     // dud(i, row, kind)
inline constexpr std::size_t FAM_VALUES = 14 * 12;        // fam(i, row)
inline constexpr std::size_t NOISE_MONTH_VALUES = FAKP_VALUES + FAKABP_VALUES + DUD_VALUES + FAM_VALUES;

// Month m (1..12) occupies [(m - 1) * NOISE_MONTH_VALUES, m * NOISE_MONTH_VALUES):
// fakp, fakabp, dud, fam in that order.
extern const double noise_coefficients[12 * NOISE_MONTH_VALUES];

}  // namespace hf
