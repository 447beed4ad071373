// The foF2 decile factors (the MUF's day-to-day spread within a month): per
// decile (0 lower, 1 upper), season (0 winter, 1 equinox, 2 summer), sunspot
// class (0: R12 < 50, 1: 50..100, 2: above) and |latitude| (0..90 degrees in
// steps of 5) the factor by hour 0..23.
#pragma once

namespace hf {

struct decile_row {
  int decile, season, r12_class, abs_lat;
  double hour[24];
};

inline constexpr int DECILE_ROWS = 342;
extern const decile_row FOF2_DECILES[DECILE_ROWS];

}  // namespace hf
