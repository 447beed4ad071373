// Reflection weights of the ground under a split-step: the image of each
// profile sample, reflected by a tilted, rough, impedance surface.
#pragma once

#include <cstddef>

#include "units.h"

namespace zorvan {

// Reflection weight of a tilted, rough, impedance ground for the sample at
// height h above it (h2 the height half a sample higher), over a step of
// length D: the plane-wave coefficient at the local grazing angle, the
// roughness loss, and the path difference of the image ray.
complex ground_reflection_weight(double h, double h2, double D, double slope_sin,
                                 double slope_cos, double slope, double roughness,
                                 complex impedance, double k);

// The ground of one step as its weights see it.
struct reflecting_ground {
  double D;                     // m, step length
  double slope;                 // rise over run at mid-step
  double slope_sin, slope_cos;  // of the slope angle atan(slope)
  double roughness;             // m, rms height
  complex impedance;            // as the march keeps it
};

// The weights of the samples j = first .. first + count - 1 (1-based) of a
// profile spaced dz, at heights (j - 1/2) dz, into w[0 .. count):
// ground_reflection_weight(h, h + dz / 2, ...) bit for bit, with the
// operations that do not call the library run in vectors.
void ground_reflection_weights(const reflecting_ground& g, double dz, double k, std::size_t first,
                               std::size_t count, complex* w);

}  // namespace zorvan
