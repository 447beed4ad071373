// The loss grid of a Zorvan call: sizes the range march from the path, the
// frequency and the atmosphere, runs it, and fills every grid point with a
// one-way propagation loss in dB from the marched field or the two rays.
#pragma once

#include <cstddef>
#include <vector>

#include "environment.h"
#include "lookups.h"
#include "interrupt_poll.h"
#include "march.h"
#include "out_of_memory.h"

namespace zorvan {

inline constexpr double BELOW_GROUND_LOSS = 260.0;  // dB, points on and below the terrain
inline constexpr double MAX_LOSS = 246.0;           // dB, largest loss stored above the ground

// Largest number of complex values of the marched field (planes x heights)
// and of loss values a call may hold; beyond it the call is out of memory.
inline constexpr double MAX_GRID_VALUES = 268435456.0;  // 2^28

// The march as sized from the inputs.
struct march_sizes {
  double range_step;    // dx, m
  double height_step;   // dz, m
  double domain_top;    // Z_top, m
  int plane_capacity;   // N_store
  long long lobe_count; // N1, from the horizon slope and the antenna clearance
};
march_sizes size_march(const inputs& in, const environment& env);

// The settings with which the driver runs the march for these inputs.
march_settings settings_for(const inputs& in, const march_sizes& sizes);

// Nr x Nc losses in dB, column-major (row j at range (j - 1) max_range / (Nr - 1),
// column i at height (i - 1) max_height / (Nc - 1)). Needs Nr, Nc >= 2 and
// an environment built from the same inputs. Throws radioprop::out_of_memory,
// naming the sizes, when the grid or the march would exceed MAX_GRID_VALUES
// or cannot be stored. The poll is asked once per range plane of the march
// and every few hundred points of the fill (radioprop::interrupted). The
// march runs on `threads` threads (0: default_march_threads()).
std::vector<double> loss_grid_driver(const inputs& in, const environment& env,
                                     const radioprop::interrupt_poll& interrupt = {},
                                     unsigned threads = 0);

}  // namespace zorvan
