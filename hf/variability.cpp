// The spread of a prediction about its monthly medians: the path's MUF and
// its decile factors, then per frequency the deciles of the field and the
// SNR, the probability that the frequency is supported and the basic circuit
// reliability for the required SNR.
#include <cmath>
#include <limits>

#include "predict.h"
#include "reliability.h"

namespace hf {

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// The lowest hop count's MUF of a layer (NaN where no mode has one).
double lowest_order_muf(const std::vector<double>& mufs) {
  for (double v : mufs)
    if (!std::isnan(v)) return v;
  return NOT_A_NUMBER;
}

// The decile table's hour: the published outputs read it at the UT, its
// heading says local time (mean solar time at the point).
double table_hour(const geo_point& p, double t, conventions c) {
  if (c == conventions::reference) return t;
  double h = std::fmod(t + p.lon / 15.0, 24.0);
  if (h < 0.0) h += 24.0;
  return h;
}

}  // namespace

void add_variability(prediction& p, const geo_point& tx, const geo_point& rx, int month, double t, double ssn,
                     const predict_options& o) {
  const bool long_way = o.way == path_way::long_way;
  const geo_point mid = arc_point(tx, rx, 0.5, long_way);
  const path_season season = season_of(mid, month);
  const bool long_only = p.distance >= LONG_PATH_ALONE;
  // The path's MUF: the larger of the lowest-order E and F modes' (the
  // long path's own beyond 9000 km, or where no short-path mode has one).
  const double e0 = lowest_order_muf(p.muf_e), f0 = lowest_order_muf(p.muf_f);
  double bmuf = std::isnan(e0) ? f0 : (std::isnan(f0) ? e0 : std::fmax(e0, f0));
  if (long_only || (std::isnan(bmuf) && p.distance > SHORT_PATH_REACH)) bmuf = p.long_path.bmuf;
  // The modes' MUFs for the probability of support; 7000-9000 km the
  // control points' own for the signal's deviations and the reliability.
  const double modes_bmuf = bmuf;
  if (!long_only && !std::isnan(p.transition_muf)) bmuf = p.transition_muf;
  p.basic_muf = bmuf;
  p.high_latitude = high_latitude_path(tx, rx, o.c, long_way);
  // F2 deciles at the midpoint; beyond 9000 km at the control point of the
  // MUF, with the path's season.
  const geo_point at = long_only ? p.long_path.muf_point : mid;
  const decile_factors f2 = f2_muf_deciles(std::fabs(at.lat), table_hour(at, t, o.c), season, ssn);

  // Each mode's own: its MUF with its layer's decile factors. A ray that
  // lands at f has a median MUF of at least f, whatever the MUF search of
  // its hop count found (where modes come and go with frequency it may
  // have bracketed another nose).
  for (predicted_mode& m : p.modes) {
    double fb = m.muf;
    if (!std::isnan(m.apex)) fb = std::isnan(fb) ? m.frequency : std::fmax(fb, m.frequency);
    m.probability = std::isnan(fb) ? NOT_A_NUMBER
                                   : support_probability(m.frequency, fb,
                                                         m.layer == layer_class::e ? E_MUF_DECILES : f2);
  }

  for (frequency_result& r : p.frequencies) {
    const double f = r.frequency;
    const deviations day = day_to_day_deviations(f, bmuf, p.high_latitude);
    const deviations signal = signal_deviations(day);
    r.field_upper = r.field + signal.upper;
    r.field_lower = r.field - signal.lower;
    const deviations snr = snr_deviations(day, r.noise);
    r.snr_upper = r.snr + snr.upper;
    r.snr_lower = r.snr - snr.lower;
    r.reliability = std::isnan(r.snr) ? NOT_A_NUMBER : circuit_reliability(r.snr, o.required_snr, snr);
    // The largest over the modes' MUFs: F modes share their factors, so the
    // highest F MUF; E modes have their own.
    double best = 0.0;
    if (long_only) {
      best = support_probability(f, bmuf, f2);
    } else {
      for (double v : p.muf_f)
        if (!std::isnan(v)) best = std::fmax(best, support_probability(f, v, f2));
      for (double v : p.muf_e)
        if (!std::isnan(v)) best = std::fmax(best, support_probability(f, v, E_MUF_DECILES));
      if (p.distance > SHORT_PATH_REACH && std::isnan(lowest_order_muf(p.muf_f)) && std::isnan(e0))
        best = support_probability(f, modes_bmuf, f2);
      for (const predicted_mode& m : p.modes)
        if (m.frequency == f && !std::isnan(m.probability)) best = std::fmax(best, m.probability);
    }
    r.probability = best;
  }
}

}  // namespace hf
