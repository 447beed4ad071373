// Field strength beyond the short-path method's reach: the long-path method
// (one composite field for the whole path from an upper and a lower
// reference frequency, no modes), used alone from 9000 km, and its blend
// with the short-path field between 7000 and 9000 km.
#pragma once

#include <functional>

#include "method.h"

namespace hf {

inline constexpr double SHORT_PATH_REACH = 7000.0;  // km: the short-path field alone up to here
inline constexpr double LONG_PATH_ALONE = 9000.0;   // km: the long-path field alone from here

// The path from tx to rx along the great circle: the short arc, or the long
// way round (the other arc, 2 pi R minus the short one).
double arc_length(const geo_point& tx, const geo_point& rx, bool long_way);
// The point at fraction s of the arc from tx.
geo_point arc_point(const geo_point& tx, const geo_point& rx, double s, bool long_way);

// foF2, M(3000)F2, foE and fH at 300 km at a point and UT t (h).
using ionosphere_at = std::function<control_ionosphere(const geo_point&, double t)>;

struct long_path_references {
  double distance = 0.0;     // km
  int hops_m = 0, hops_l = 0;  // the hop sets of fM (and E0) and of fL
  double hop_m = 0.0;        // km
  double elevation_m = 0.0;  // degrees
  double slant_range = 0.0;  // km, p'
  geo_point ct, cr, mid;     // control points dM/2 from the ends, midpoint
  double fh = 0.0;           // mean fH at 300 km of CT and CR, MHz
  double k_tx = 0.0, k_rx = 0.0;  // correction factors K at CT and CR
  double fm = 0.0;           // upper reference frequency, MHz
  double fl = 0.0;           // lower reference frequency, MHz
  double bmuf = 0.0;         // basic MUF: the smaller fB of CT and CR, MHz
  geo_point muf_point;       // the control point that gives it
  double e0 = 0.0;           // free-space field of 3 MW e.i.r.p. over p', dB(1 uV/m)
  double focusing = 0.0;     // gain near the antipode, dB
};

// The path's reference frequencies at UT t (h) for the sunspot number r12
// (uncapped in fL), along the short arc or the long way round. `reference`
// conventions take fL one hour later than t and the noon of K from the
// longitude alone, as the published outputs do.
long_path_references long_path(const geo_point& tx, const geo_point& rx, int month, double t, double r12,
                               const ionosphere_at& ionosphere, conventions c = conventions::clean,
                               bool long_way = false);

// The scale factor F(f) of E0: zero at fL and fM, positive between, negative outside.
double long_path_scale(const long_path_references& lp, double f);

// The long-path field (dB(1 uV/m)) at f MHz for a power (dB(1 kW)) and the
// largest transmitting gain at 0..8 degrees (dBi). Not floored where F < 0.
double long_path_field(const long_path_references& lp, double f, double power, double gain);

// Between 7000 and 9000 km: the short-path field es (NaN: no mode, zero
// field) and the long-path field el blended on the scale 10^(E/100).
double blended_field(double es, double el, double distance);

}  // namespace hf
