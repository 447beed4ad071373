// Range march of the field near the ground: a starting profile from the
// direct and ground-reflected rays, one split-step per range plane, the
// ground-level loss and arrival angle of every plane, and the field at the
// output heights. Lengths in metres, frequency in MHz.
#pragma once

#include <cstddef>
#include <vector>

#include "environment.h"
#include "ground_weights.h"
#include "lookups.h"
#include "interrupt_poll.h"
#include "propagate.h"
#include "two_ray.h"

namespace zorvan {

// Largest number of profile samples a march may use; beyond it the
// working arrays (and the FFTs of twice the size) are not allocated.
inline constexpr std::size_t MAX_PROFILE_SAMPLES = std::size_t{1} << 24;

// Complex field at range planes (rows) and output heights (columns),
// capacity x Nc, column-major, 1-based accessors.
struct plane_field {
  int capacity = 0;
  int heights = 0;
  std::vector<complex> data;
  complex operator()(int plane, int q) const { return data[idx(plane, q)]; }
  complex& operator()(int plane, int q) { return data[idx(plane, q)]; }

 private:
  std::size_t idx(int plane, int q) const {
    return static_cast<std::size_t>(q - 1) * static_cast<std::size_t>(capacity) +
           static_cast<std::size_t>(plane - 1);
  }
};

struct march_settings {
  double frequency_mhz = 0;       // MHz
  double tx_height = 0;           // m above the datum
  int polarisation = 0;           // 1 horizontal surface impedance, otherwise vertical
  double max_range = 0;           // m, range of the last output row
  double range_step = 0;          // m, nominal distance between planes
  double height_step = 0;         // m, vertical resolution and Simpson length scale
  int plane_capacity = 0;         // capacity of the plane list, at least 2
  double domain_top = 0;          // m, scale of the ground-property jump test
  double output_height_step = 0;  // m
  int output_heights = 0;         // Nc
  // Nr: output rows at (j - 1) max_range / (Nr - 1); the field of every row
  // between two planes is solved too. 0: planes only.
  int output_ranges = 0;
  radioprop::interrupt_poll interrupt;  // asked once per range plane, on the calling thread
};

// What the march leaves for the grid fill; arrays of plane_capacity entries.
struct march_output {
  plane_field field;  // plane_capacity x Nc
  int plane_count = 0;
  int sample_count = 0;  // Nz
  std::vector<double> plane_ranges;
  std::vector<double> plane_ground;  // m, sea waves included
  std::vector<double> plane_angle;   // rad, arrival angle at the ground
  std::vector<double> plane_loss;    // dB at the ground
  // Field at the output rows (Nr x Nc) that lie strictly between two
  // planes, advanced from the plane below by a partial step; row_solved
  // marks them (1), the others hold 0.
  plane_field row_field;
  std::vector<char> row_solved;
};

// The range planes of the march (at most plane_capacity - 1 when the list
// reaches the capacity, ending at max_range) and the highest terrain point
// within max_range.
struct plane_schedule {
  std::vector<double> ranges;
  double highest_terrain = -10000.0;
};
plane_schedule plan_planes(const march_settings& s, const environment& env);

// Vertical sampling of the march over [0, domain_height]: the spacing
// resolves half a wavelength and a fifth of height_step where it can, is
// at least what keeps the step's paraxial phase error small and at most a
// quarter of the Fresnel scale of one step. agl is the antenna clearance.
// Throws std::bad_alloc when more than MAX_PROFILE_SAMPLES are needed.
vertical_grid vertical_sampling(double domain_height, double lambda, double height_step,
                                double range_step, double agl);

// Top of the ray region of the domain: the output heights, the terrain and
// the antenna with a Fresnel margin. Above it lies the absorbing layer,
// which takes a quarter of the domain.
double ray_region_top(double output_height_step, int output_heights, double highest_terrain,
                      double tx_height, double height_step, double lambda);
inline constexpr double ABSORBER_SHARE = 0.25;

// The field that feeds the next step: the marched profile below the
// ray-zone limit height, the ray field above it with a raised-cosine
// blend between, handed back to the marched field over one blend width
// above the ray region, and damped in the absorbing layer.
struct ray_zone {
  double limit;        // m, zl
  double blend_width;  // m
  double ray_top;      // m, top of the ray region
  double step;         // m, range step that brought the field here (the first plane's range at 1)
  const double* damping = nullptr;  // per sample, layer_damping for this step; none: computed here
};
ray_zone ray_zone_at(double xi, double tx_height, double ground0, double lobe_count,
                     double lambda, double ray_top, double step);

// Damping of the absorbing layer over a range step, by sample (z = (j - 1) dz):
// exp(-0.003 r^2 step) with r the depth into the layer as a share of it,
// 1 below the layer.
void layer_damping(const vertical_grid& grid, double ray_top, double step, std::vector<double>& out);

// The antenna whose rays the blend evaluates.
struct antenna_rays {
  double tx_height;
  double frequency_mhz;
  int polarisation;
  const environment* env;
};

// Samples [begin, end) of the profile (0-based); the whole profile when
// end is past it. ws is the scratch of the two-ray evaluations: one per thread.
void blend_and_mask(std::vector<complex>& next, const std::vector<complex>& marched,
                    bool first_plane, double xi, const ray_zone& zone, const vertical_grid& grid,
                    const antenna_rays& rays, two_ray_workspace& ws, std::size_t begin = 0,
                    std::size_t end = static_cast<std::size_t>(-1));

// Threads of a march when the caller names none: RADIOPROP_THREADS when
// set, otherwise the cores that other work leaves free at the start of the
// call (radioprop::free_cores). Each plane is eight short jobs (a tenth of a
// millisecond or so each on the benchmark runs) that end with their slowest
// thread: a thread more than there are free cores waits for a core at every
// job, which costs more than it gains (see the README).
unsigned default_march_threads();

// Runs the march; out is sized to plane_capacity x output_heights. The
// per-sample work runs on default_march_threads() threads, or on
// `threads` (at least 1); the result is the same bits for any count.
void march_field(const march_settings& s, const environment& env, march_output& out);
void march_field(const march_settings& s, const environment& env, march_output& out,
                 unsigned threads);

}  // namespace zorvan
