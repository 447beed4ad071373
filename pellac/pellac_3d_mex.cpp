// rays = pellac_3d(origin, elevation, bearing, f, v [, opts]): a fan of HF
// rays in three dimensions through a volume of plasma_volume, one ray per
// thread task.
#include <string>
#include <utility>
#include <vector>

#include "gateway.h"
#include "interrupt.h"
#include "structs.h"
#include "inputs_3d.h"
#include "trace_3d.h"
#include "volume_mex_input.h"

namespace {

void rays_entry(host::gateway& g, const mxArray* v) {
  const std::vector<double> origin = g.vector_of(1, "input 1 (origin)");
  if (origin.size() != 2 && origin.size() != 3)
    host::gateway::fail("input 1 (origin) must be [latitude longitude] or [latitude longitude height] in degrees and km");
  const std::vector<double> elevation = g.vector_of(2, "input 2 (elevation)");
  const std::vector<double> bearing = g.vector_of(3, "input 3 (bearing)");
  const std::vector<double> f = g.vector_of(4, "input 4 (f)");
  const pellac::volume_medium medium(pellac::mex::read_volume(v, "input 5 (v)"));
  const pellac::options_3d opts = pellac::read_options_3d<host::gateway>(
      g.options(6, {"wave", "max_hops", "points", "point_spacing", "spreading", "tolerance", "threads"}));

  const std::vector<pellac::ray_3d> rays =
      pellac::trace_fan_3d(origin[0], origin[1], origin.size() == 3 ? origin[2] : 0.0, elevation, bearing, f, medium,
                           opts, host::interrupt_poll());
  host::struct_output out(rays.size(), {"elevation", "bearing", "frequency", "lat", "lon", "height", "group", "phase",
                                        "absorption", "hops", "ending", "steps"});
  for (std::size_t i = 0; i < rays.size(); ++i) {
    const pellac::ray_3d& r = rays[i];
    const std::size_t k = r.points.size();
    const std::vector<double> cols = pellac::point_table(r.points);
    out.set(i, "elevation", r.launch.elevation);
    out.set(i, "bearing", r.launch.bearing);
    out.set(i, "frequency", r.launch.frequency);
    const char* names[6] = {"lat", "lon", "height", "group", "phase", "absorption"};
    for (std::size_t c = 0; c < pellac::POINT_COLUMNS; ++c) out.set(i, names[c], k, 1, cols.data() + c * k);
    out.set(i, "hops", r.hops.size(), pellac::HOP_COLUMNS, pellac::hop_table(r.hops).data());
    out.set(i, "ending", pellac::ending_name(r.ending));
    out.set(i, "steps", static_cast<double>(r.steps));
  }
  g.output(1, out);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const mxArray* v = nrhs >= 5 ? prhs[4] : nullptr;
  // The options struct is optional.
  host::run(nlhs, plhs, nrhs, prhs, {5, 6}, {0, 1}, "5 or 6 inputs required.", "at most 1 output allowed.",
            [v](host::gateway& g) { rays_entry(g, v); });
}
