% PELLAC_FAN  Traces a fan of HF rays through a plasma-frequency grid.
%
%   rays = pellac_fan(hs, elev, f, dh, dr, grid)
%   rays = pellac_fan(hs, elev, f, dh, dr, grid, opts)
%
%   Traces one ray per element of elev and f, as Pellac does (spherical
%   Earth, ray equations in steps of group path, specular reflection at the
%   ground), on several threads at once. The size of grid gives the number
%   of heights nh and of ranges nr; a ray ends at the top of the grid
%   ((nh - 2) * dh - 10 km), at its far edge ((nr - 1) * dr km) or at its
%   last ground contact (opts.max_hops).
%
%   Inputs (real double):
%     hs      start height above the ground, km, from 0 up to the grid top
%     elev    launch elevations, degrees, -90 to 90 (a vector); from hs = 0
%             at least 0, since a ray launched downward there starts in the
%             ground
%     f       wave frequencies, MHz, 1 to 1e6 (a vector); elev and f have
%             the same length, or one of them is a scalar used for every ray
%     dh      height step between grid rows, km, at least 0.001
%     dr      ground-range step between grid columns, km, at least 0.001
%     grid    plasma frequency, MHz, nh x nr with nh >= 6 and nr >= 4:
%             grid(i, j) is at height (i - 1) * dh and ground range
%             (j - 1) * dr km, as returned by plasma (rows are heights: a
%             transposed grid is a different grid); its top, (nh - 2) * dh
%             - 10 km, above the ground and at most 63781.35 km (ten Earth
%             radii), its far edge at most 40075.00412 km (the Earth's
%             circumference)
%     opts    struct of options (an unknown field is an error):
%       mode      'precise' (default): error control on every state value,
%                 steps of at most 4 dh in the ionosphere, each ground
%                 contact found exactly, and the spreading loss from the ray
%                 tube at fixed group path, finite also near vertical
%                 incidence (Inf where the tube of a ray trapped in rough
%                 plasma has spread beyond any measure); 'prescribed':
%                 Pellac's stepping, the points then equal Pellac's outputs 2
%                 to 6 bit for bit, with Pellac's losses (see its help for
%                 rays near vertical)
%       threads   number of threads (default: the environment variable
%                 RADIOPROP_THREADS if set, else every core); the results do
%                 not depend on it
%       max_hops  ground contacts traced at most, 1 to 10 (default 10)
%       points    true (default); false leaves the point columns empty and
%                 fills only hops, for speed
%
%   Output: a 1 x N struct array, one element per ray, with fields
%     elevation, frequency   the launch
%     group, phase, loss, range, height   the recorded points (k x 1, as
%             Pellac's outputs 2 to 6: group and phase path km, spreading
%             loss dB, ground range km, height km)
%     hops    H x 6, one row per ground contact in order: ground range,
%             group path, phase path, loss, and the height and ground range
%             of the highest point of that hop
%     ending  'top', 'edge', 'hops' or 'steps' (the ray's work bound of
%             1,000,000 integration steps, about a second, was reached)
%
%   A start inside overdense plasma (grid frequency at the start above f)
%   gives a ray of NaN values after its start point, as in Pellac. Ctrl-C
%   stops a long call.
%
%   Example (119 rays at 10 MHz through a June noon ionosphere):
%     g = plasma(0, 45, 90, 100, 6, 12, 0, 1, 5, 400, 600);
%     rays = pellac_fan(0, 1:0.5:60, 10, 1, 5, g);
%     hold on; for r = rays, plot(r.range, r.height); end
%
%   See also Pellac, pellac_link, plasma.
