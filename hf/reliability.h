// How the monthly median varies from day to day and within the hour: the
// MUF's decile factors and the probability that a frequency is supported,
// the upper and lower deciles of the field strength and of the SNR, and the
// basic circuit reliability for a required SNR.
#pragma once

#include "method.h"
#include "noise.h"

namespace hf {

// Season of the path from the hemisphere of its midpoint (winter Nov-Feb,
// equinox Mar-Apr and Sep-Oct, summer May-Aug in the north).
enum class path_season { winter = 0, equinox = 1, summer = 2 };
path_season season_of(const geo_point& midpoint, int month);

// Decile factors of a median MUF: exceeded on 90 % (lower) and 10 % (upper) of the days.
struct decile_factors {
  double lower = 0.0, upper = 0.0;
};
inline constexpr decile_factors E_MUF_DECILES = {0.95, 1.05};
// The F2 MUF's factors at |latitude| (degrees) and table hour h (0..24),
// for the season and the 12-month sunspot number (uncapped), bilinear in
// latitude and hour.
decile_factors f2_muf_deciles(double abs_lat, double hour, path_season season, double r12);

// Fraction of the days of the month on which a mode with median MUF fb
// (MHz) supports f: 0.9 at the lower decile, 0.5 at fb, 0.1 at the upper.
double support_probability(double f, double fb, const decile_factors& d);

// Decile deviations (dB, positive) of the signal about its median.
struct deviations {
  double upper = 0.0, lower = 0.0;
};
// Day-to-day deviations by f / fb, with the high-latitude table where the
// path reaches 60 degrees geomagnetic.
deviations day_to_day_deviations(double f, double fb, bool high_latitude);
// Day-to-day and within the hour together: those of the field and the power.
deviations signal_deviations(const deviations& day_to_day);
// Those of the SNR: the signal's with the spread of the summed noise.
deviations snr_deviations(const deviations& day_to_day, const noise_budget& noise);

// Whether the path reaches |geomagnetic latitude| >= 60 degrees between
// 1000 km from either end (paths over 2000 km). `clean` samples the arc
// every 100 km; `reference` tests the midpoint and the two points 1000 km
// from the ends, northern latitudes only, as the published outputs do.
// Along the short arc, or the long way round.
bool high_latitude_path(const geo_point& tx, const geo_point& rx, conventions c = conventions::clean,
                        bool long_way = false);

// Basic circuit reliability (%): the fraction of the days on which the SNR
// reaches the required one, from the median SNR and its deviations.
double circuit_reliability(double snr, double required, const deviations& snr_deviation);

}  // namespace hf
