// Vertical plasma-frequency profile at one ground point: the square of the
// plasma frequency (proportional to electron density) is the sum of four
// Chapman-type layers D, E, F1 and F2 whose E, F1 and F2 amplitudes make the
// sum pass through foE^2, foF1^2 and foF2^2 at the three peaks. Single
// precision; heights in km, frequencies in MHz.
#pragma once

#include <array>
#include <vector>

#include "layer_parameters.h"
#include "m3000_fit.h"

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

// The profile of these layers at heights h0 + (k - 1) dh, k = 1..n, every
// shape evaluated at every height.
void layer_profile(const layer_set& l, float h0, float dh, int n, float* profile);

// The same of the D, E and F1 layers alone, E and F1 through their own two
// peak values: the F1 ledge without the F2 layer above it.
void f1_ledge_profile(const layer_set& l, float h0, float dh, int n, float* profile);

// The same profile evaluated straight from the formula, every shape every
// height, without the per-grid cache: the reference for the fast path.
void column_profile_reference(float phi, float lambda, const date& d, const activity& a, float h0,
                              float dh, int n, float* profile, map_scratch& maps,
                              const model_options& options = {});

}  // namespace plasma
