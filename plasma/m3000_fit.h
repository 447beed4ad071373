// The consistent F2 profile: the F2 peak height of a column moved until the
// one-hop MUF at 3000 km through that column (a horizontally uniform
// ionosphere over the spherical Earth) over foF2 is the maps' M(3000)F2,
// which is by definition that ratio. Its own MUF solver traces the one-hop
// range in closed form between the profile's samples (Bouguer's law).
#pragma once

#include "layer_parameters.h"

namespace plasma {

// A nearby column's MUF search, to start one_hop_muf's from.
struct muf_hint {
  double muf = 0.0;        // MHz, 0: none
  double elevation = 0.0;  // radians, 0: none
  double turn_height = 0.0;  // km, where the skip ray turns (out only)
};

// The last column's consistent fit. Columns along a path change slowly, so
// the next column's peak search starts from its F2 peak offset from the
// standard one, if the next column's standard layers are close to this one's. (The
// MUF searches themselves start afresh in each column: with an F1 ledge the
// skip range has two minima over elevation, and a search started far from
// a column's own chain of skip rays can settle in the other one.)
struct consistent_start {
  bool valid = false;
  double f1_scale = 1.0;     // the F1 critical frequency kept, over the standard one
  double offset = 0.0;      // km, fitted hmF2 minus the standard one
  layer_set standard{};     // the standard layers of that column
};

// The one-hop F-mode MUF (MHz) at ground range distance_km through a horizontally
// uniform ionosphere whose plasma frequency (MHz) at height k dh is fp[k],
// k = 0..n-1, over the spherical Earth: the frequency whose skip distance
// is the distance, of the rays that turn above the E region (130 km). NaN where no frequency reaches it by one hop. A hint
// (the MUF and skip-ray elevation of a similar column) saves most of the
// search; it is updated with this column's. The search stops once the MUF
// lies within a bracket of tolerance x MUF.
double one_hop_muf(const float* fp, int n, double dh, double distance_km, muf_hint* hint = nullptr,
                   double tolerance = 2e-5);

// The standard layers with the F2 peak height moved so that the one-hop MUF at
// 3000 km through the horizontally uniform column, over foF2, is the maps'
// M(3000)F2 (within 0.1 %): M(3000)F2 is by definition that ratio. An F1
// ledge whose own MUF(3000) would exceed 0.9 of that MUF has its critical
// frequency scaled down to hold it there (and is left out where no peak
// height fits with it).
// With a start (the previous column's fit), the search begins there and the
// start is updated with this column's.
layer_set consistent_layers(const layer_set& standard, consistent_start* start = nullptr);

// MUF(3000 km) / foF2 of a horizontally uniform column of these layers (the
// profile sampled every 2 km to 1000 km).
double traced_m3000(const layer_set& l, muf_hint* hint = nullptr);

}  // namespace plasma
