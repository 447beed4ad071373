% PELLAC_LINK  Finds the HF propagation modes between two points.
%
%   modes = pellac_link(hs, D, f, dh, dr, grid)
%   [modes, muf, mufs] = pellac_link(hs, D, f, dh, dr, grid, opts)
%
%   For each frequency of f and each hop count n of opts.hops, finds every
%   ray that lands at ground range D after n hops: scans the launch
%   elevations with a fan of rays, brackets each sign change of (landing
%   range of hop n) - D, and the low and the high ray either side of every
%   local minimum of the landing range (a layer's skip distance, found by a
%   golden-section search also where it lies between two scanned
%   elevations or next to a penetration edge), and refines each on
%   elevation until the landing lies within opts.tolerance of D (a high ray
%   next to penetration, whose landing range climbs faster than the ray
%   integration resolves, within its noise, under 1 km). The found ray is
%   traced once more with its points. A mode whose elevation window is
%   narrower than the scan step is found as long as its skip distance lies
%   between two scanned elevations that land beyond it. A repeated
%   frequency gets the same modes again. The rays are traced as in
%   pellac_fan, on several threads.
%
%   Inputs (real double):
%     hs, dh, dr, grid   as in pellac_fan
%     D       ground range of the receiver, km, above 0 and at most the
%             far edge of the grid ((nr - 1) * dr)
%     f       wave frequencies, MHz, 1 to 1e6 (a vector)
%     opts    struct of options: mode, threads, max_hops and points as in
%             pellac_fan, and
%       hops        hop counts sought, whole numbers 1 to max_hops (default 1:3)
%       elevations  scanned launch elevations, increasing, degrees, 0 to 90
%                   (default 0.5:0.25:89.5)
%       tolerance   landing range within this of D, km (default 1e-3,
%                   at least 1e-6)
%
%   Outputs:
%     modes   struct array, one element per mode, ordered by frequency, hop
%             count and elevation, with fields
%       frequency, hops, elevation   the mode
%       group, phase, loss   group path (km), phase path (km) and spreading
%                            loss (dB) at the landing
%       apex    highest height of the ray, km
%       ray     'low' where the landing range falls as the elevation rises,
%               'high' where it rises
%       range, height        the points of the ray (empty if opts.points is false)
%     muf     numel(opts.hops) x 1: for each hop count n, the MUF: the
%             highest frequency at which the smallest landing range of n
%             hops (the least skip distance of the layers) equals D, to
%             0.01 MHz (the lower end of the final bracket, where a mode
%             exists). It is a root found by regula falsi between the
%             highest of the probe frequencies 1, 1.5, 2.25, ... MHz (up to
%             six times the grid's highest plasma frequency) that has such
%             a mode and the next probe, so it depends on the grid alone,
%             not on f. A skip distance whose low side never lands beyond D
%             within the scanned elevations (the low ray would start below
%             them) sets no MUF. Where a layer's nose is hidden at some
%             frequencies and not at others, the MUF is the highest root.
%             NaN where no probe has a mode.
%     mufs    numel(opts.hops) x 1 struct array with fields
%       hops
%       muf, layer           the MUF as above and the layer that sets it,
%                            'E' or 'F' (the apex of the ray at the skip
%                            distance below or above 130 km)
%       elevation, group     launch elevation (degrees) and group path (km)
%                            of the ray at the MUF, where the low and the
%                            high ray meet
%       lower_bound          true where the highest probe still has a mode
%                            (the MUF lies above it)
%       muf_e, muf_f         the MUF of each layer alone (NaN where none)
%       muf_e_elevation, muf_e_group, muf_e_lower_bound,
%       muf_f_elevation, muf_f_group, muf_f_lower_bound
%                            the ray at each layer's MUF and its flag, as
%                            elevation, group and lower_bound above

%   Ctrl-C stops a long call.
%
%   Example (the oblique ionogram of a 1500 km path):
%     g = plasma(0, 45, 90, 100, 6, 12, 0, 1, 5, 400, 600);
%     [modes, muf] = pellac_link(0, 1500, 2:0.1:30, 1, 5, g);
%     plot([modes.frequency], [modes.group], '.')
%
%   See also pellac_fan, Pellac, plasma.
