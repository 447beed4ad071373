// Vertical plasma-frequency profile at one ground point: the square of the
// plasma frequency (proportional to electron density) is the sum of four
// Chapman-type layers D, E, F1 and F2 whose E, F1 and F2 amplitudes make the
// sum pass through foE^2, foF1^2 and foF2^2 at the three peaks. Single
// precision; heights in km, frequencies in MHz.
#pragma once

#include <array>
#include <vector>

#include "layer_parameters.h"

namespace plasma {

inline constexpr int MAX_PROFILE_POINTS = 2001;

// exp(s ((1 - z') - exp(-z'))), z' = z held in [-30, 30]; maximum 1 at z = 0.
float chapman_shape(float s, float z);

using vec3f = std::array<float, 3>;

// Determinant of the 3 x 3 matrix with columns u, v, w.
float det3(const vec3f& u, const vec3f& v, const vec3f& w);

struct layer_amplitudes {
  float d, e, f1, f2;  // MHz^2
};

// Amplitudes that put the E + F1 + F2 sum through the three peak values
// (Cramer's rule). If F1 would need a negative amplitude, or F2 a negative
// one (F1 and F2 peaks too close to be told apart: a near-singular system),
// F1 is dropped and E and F2 are fitted alone.
layer_amplitudes solve_amplitudes(const layer_set& l);

// Shapes of the D and E layers (fixed peaks and thicknesses) at the heights
// of one grid: the same for every column, so evaluated once per grid.
struct fixed_layer_shapes {
  bool valid = false;
  float h0 = 0, dh = 0;
  std::vector<float> d, e;
};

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
  bool f1_dropped = false;  // fitted without the F1 ledge
  double offset = 0.0;      // km, fitted hmF2 minus the standard one
  layer_set text{};         // the standard layers of that column
};

// Per-call storage of the profile synthesis.
struct profile_workspace {
  map_scratch maps;
  fixed_layer_shapes fixed;
  // The consistent profile's last fit (reset at the start of each grid).
  consistent_start consistent;
  std::array<float, MAX_PROFILE_POINTS> profile{};
  // Evaluate eight heights at a time where the processor allows (same values).
  bool vectorised = true;
};

// Fills profile[0..n) with the plasma frequency (MHz) at heights
// h0 + (k - 1) dh, k = 1..n, n in 0..MAX_PROFILE_POINTS (std::out_of_range
// otherwise). Uses ws for its scratch; profile may be ws.profile.data().
void column_profile(float phi, float lambda, const date& d, const activity& a, float h0, float dh,
                    int n, float* profile, profile_workspace& ws, const model_options& options = {});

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
// M(3000)F2 (within 0.1 %): M(3000)F2 is by definition that ratio.
// With a start (the previous column's fit), the search begins there and the
// start is updated with this column's.
layer_set consistent_layers(const layer_set& text, consistent_start* start = nullptr);

// MUF(3000 km) / foF2 of a horizontally uniform column of these layers (the
// profile sampled every 2 km to 1000 km).
double traced_m3000(const layer_set& l, muf_hint* hint = nullptr);

// The same profile evaluated straight from the formula, every shape every
// height, without the per-grid cache: the reference for the fast path.
void column_profile_reference(float phi, float lambda, const date& d, const activity& a, float h0,
                              float dh, int n, float* profile, map_scratch& maps,
                              const model_options& options = {});

}  // namespace plasma
