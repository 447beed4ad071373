// v = plasma_volume(lat, lon, heights, month, hour, minute, ssn [, opts]): the
// plasma frequency (MHz), the main field (nT) and the collision frequency on a
// grid of latitude x longitude x height, for pellac_3d.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "gateway.h"
#include "out_of_memory.h"
#include "structs.h"
#include "volume_inputs.h"

namespace {

// A lat x lon x height array of the values.
mxArray* volume_array(const plasma::volume_grid& g, const std::vector<double>& values) {
  const mwSize dims[3] = {static_cast<mwSize>(g.lat.count), static_cast<mwSize>(g.lon.count),
                          static_cast<mwSize>(g.height.count)};
  mxArray* a = nullptr;
  try {
    a = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
  } catch (const std::bad_alloc&) {
  }
  if (a == nullptr)
    throw radioprop::out_of_memory("out of memory: the output needs " + std::to_string(values.size()) + " values" +
                                   radioprop::about_gigabytes(8.0 * static_cast<double>(values.size())));
  std::copy(values.begin(), values.end(), mxGetPr(a));
  return a;
}

std::vector<double> axis_values(const plasma::volume_axis& a) {
  std::vector<double> v(static_cast<std::size_t>(a.count));
  for (std::int32_t i = 0; i < a.count; ++i) v[static_cast<std::size_t>(i)] = a.at(i);
  return v;
}

void volume_entry(host::gateway& g) {
  const plasma::volume_request q = plasma::read_volume_request(g);
  const plasma::ionosphere_volume v = plasma::build_volume(q, host::interrupt_poll());
  const plasma::volume_grid& grid = v.grid;

  host::struct_output out(1, {"lat", "lon", "height", "fp", "b_north", "b_east", "b_down", "nu", "collisions"});
  out.set(0, "lat", q.lat.size(), 1, q.lat.data());
  out.set(0, "lon", q.lon.size(), 1, q.lon.data());
  out.set(0, "height", q.heights.size(), 1, q.heights.data());
  out.set(0, "fp", volume_array(grid, v.fp));
  out.set(0, "b_north", volume_array(grid, v.b_north));
  out.set(0, "b_east", volume_array(grid, v.b_east));
  out.set(0, "b_down", volume_array(grid, v.b_down));
  std::vector<double> nu = axis_values(grid.height);
  for (double& h : nu) h = plasma::collision_frequency(v.collisions, h).nu;
  out.set(0, "nu", nu.size(), 1, nu.data());
  const plasma::collision_profile& c = v.collisions;
  const double profile[6] = {c.nu1, c.h1, c.a1, c.nu2, c.h2, c.a2};
  out.set(0, "collisions", 1, 6, profile);
  g.output(1, out);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The options struct is optional.
  host::run(nlhs, plhs, nrhs, prhs, {7, 8}, {0, 1}, "7 or 8 inputs required.", "at most 1 output allowed.",
            volume_entry);
}
