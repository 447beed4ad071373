// HF signal strength of a point-to-point link: the ionosphere along the great
// circle from the climatological model, the modes as traced rays that land at
// the receiver, the short-path method's losses at each ray's own geometry,
// above-MUF modes with the ray-traced MUF, noise, SNR, MUF and LUF.
#pragma once

#include <limits>
#include <vector>

#include "constants.h"
#include "interrupt_poll.h"
#include "long_path.h"
#include "method.h"
#include "noise.h"
#include "path_ionosphere.h"

namespace hf {

// Antenna gain (dBi): a constant, or a table by elevation (degrees,
// increasing) interpolated linearly and held at its ends.
struct gain_pattern {
  std::vector<double> elevation;  // empty: constant gain[0]
  std::vector<double> gain = {0.0};
  double at(double elevation_deg) const;
};

// Where the modes come from: traced rays, or the method's straight lines
// (mirror heights, virtual slant ranges and basic MUFs from the maps).
enum class geometry_source { rays, method };

// Which arc of the great circle the signal takes: the short one, or the long
// way round (the long-path field alone, whatever the length).
enum class path_way { short_way, long_way };

inline constexpr int MOST_HOPS = pellac::MAX_HOPS;

struct predict_options {
  double power = 0.0;       // transmitter power, dB(1 kW)
  gain_pattern tx_gain, rx_gain;
  double bandwidth = 3000.0;  // Hz
  man_made_environment environment = man_made_environment::residential;
  double required_snr = 10.0;  // dB, for the LUF
  int max_hops = 6;            // 1 .. MOST_HOPS
  unsigned threads = 0;        // 0: RADIOPROP_THREADS when set, else every core
  plasma::model_options model;
  geometry_source geometry = geometry_source::rays;
  path_way way = path_way::short_way;
  conventions c = conventions::clean;
};

struct predicted_mode {
  double frequency = 0.0;  // MHz
  int hops = 0;
  layer_class layer = layer_class::f;
  bool above_muf = false;           // a mode of the method above the MUF: no ray lands
  double launch_elevation = 0.0;    // degrees
  double arrival_elevation = 0.0;   // degrees
  double group_path = 0.0;          // km (virtual slant range for the method's geometry)
  double apex = 0.0;                // km; NaN for a mode without a ray
  double muf = 0.0;                 // MHz, the basic MUF that Lm uses
  double probability = 0.0;         // fraction of the days on which this mode's MUF exceeds f (a
                                    // landed ray's MUF is at least f); NaN without a MUF
  std::vector<geo_point> crossings; // 2 n points where the ray crosses 90 km
  mode_losses losses;
  double field = 0.0;  // dB(1 uV/m)
  double power = 0.0;  // dBW
};

struct frequency_result {
  double frequency = 0.0;  // MHz
  double field = 0.0;      // dB(1 uV/m), power sum of the modes
  double power = 0.0;      // dBW
  noise_budget noise;
  double noise_power = 0.0;  // dBW in the bandwidth
  double snr = 0.0;          // dB
  int modes = 0;
  // Exceeded on 10 % (upper) and 90 % (lower) of the days and hours of the month.
  double field_upper = 0.0, field_lower = 0.0;  // dB(1 uV/m)
  double snr_upper = 0.0, snr_lower = 0.0;      // dB
  double probability = 0.0;  // fraction of the days on which some mode's MUF exceeds f: the largest
                             // over the MUFs and the modes' own
  double reliability = 0.0;  // %, of the days on which the SNR reaches required_snr
};

// The ray at a traced MUF, where the low and the high ray meet.
struct muf_ray {
  double elevation = std::numeric_limits<double>::quiet_NaN();   // degrees
  double group_path = std::numeric_limits<double>::quiet_NaN();  // km
  bool lower_bound = false;  // a mode at the search's highest probe: the MUF lies above
};

struct prediction {
  double distance = 0.0;  // km
  std::vector<frequency_result> frequencies;
  std::vector<predicted_mode> modes;  // by frequency, then layer (E first), then hops
  // Per hop count 1 .. max_hops, NaN where none. With traced rays, the
  // highest frequency at which the layer's smallest landing range of n hops
  // reaches the receiver, to 0.01 MHz, whatever frequencies are listed.
  std::vector<double> muf_f, muf_e;
  std::vector<muf_ray> muf_f_ray, muf_e_ray;  // with traced rays; empty otherwise
  double muf = 0.0;  // highest of them
  double luf = 0.0;  // lowest listed frequency up to the MUF with SNR >= required_snr, NaN if none
  // Beyond 7000 km the long-path method's reference frequencies and
  // geometry (zero up to 7000 km); from 9000 km its field alone, no modes,
  // muf its basic MUF.
  long_path_references long_path;
  double basic_muf = 0.0;     // MHz, the path's MUF that the deciles scale by
  // 7000-9000 km: the method's basic MUF of the path from the control points
  // d0/2 from the ends, each with its own dmax; the path's MUF there (the
  // probability of support still comes from the modes' MUFs). NaN elsewhere.
  double transition_muf = std::numeric_limits<double>::quiet_NaN();
  bool high_latitude = false; // the path reaches 60 degrees geomagnetic
};

// The deciles, probability of support and reliability of every frequency,
// from the medians, MUFs and noise of the prediction.
void add_variability(prediction& p, const geo_point& tx, const geo_point& rx, int month, double t, double ssn,
                     const predict_options& o);

// The per-frequency results as columns, for the host functions.
struct frequency_columns {
  std::vector<double> frequency, field, power, snr, atmospheric, man_made, galactic, noise_total, noise_power,
      modes, field_upper, field_lower, snr_upper, snr_lower, probability, reliability;
};
frequency_columns columns_of(const prediction& p);

// The rays at the layers' MUFs as columns over hop counts 1..max_hops, for
// the host functions: launch elevation (degrees) and group path (km) of the
// ordinary ray where the low and the high ray meet, and 1 where the MUF is a
// lower bound. NaN (and 0) without a traced MUF.
struct muf_ray_columns {
  std::vector<double> f_elevation, f_group, f_lower_bound, e_elevation, e_group, e_lower_bound;
};
muf_ray_columns muf_rays_of(const prediction& p);

// tx, rx in degrees, 10 km to half the circumference apart (not within 10 km
// of each other's antipode); month 1..12; hour UT (h, in [0, 24)); ssn the 12-month
// smoothed sunspot number; frequencies in MHz (2 .. 30 in the method's range,
// any positive value accepted). Bad values throw std::invalid_argument naming
// the input and its limit; `poll` as in the ray fans.
prediction hf_predict(const geo_point& tx, const geo_point& rx, int month, double hour, double ssn,
                      const std::vector<double>& frequencies, const predict_options& options = {},
                      const radioprop::interrupt_poll& poll = {});

}  // namespace hf
