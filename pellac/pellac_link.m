% PELLAC_LINK  Finds the HF propagation modes between two points.
%
%   modes = pellac_link(hs, D, f, dh, dr, grid)
%   [modes, muf] = pellac_link(hs, D, f, dh, dr, grid, opts)
%
%   For each frequency of f and each hop count n of opts.hops, finds every
%   ray that lands at ground range D after n hops: scans the launch
%   elevations with a fan of rays, brackets each sign change of (landing
%   range of hop n) - D and refines it on elevation until the landing lies
%   within opts.tolerance of D, then traces the found ray once more with its
%   points. The rays are traced as in pellac_fan, on several threads.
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
%     muf     numel(opts.hops) x 1: for each hop count, the highest
%             frequency with a mode, refined by bisection to 0.01 MHz
%             between the highest listed frequency that has a mode and the
%             next listed one; NaN if none has, the highest listed one if
%             no listed frequency above it lacks one
%
%   Ctrl-C stops a long call.
%
%   Example (the oblique ionogram of a 1500 km path):
%     g = plasma(0, 45, 90, 100, 6, 12, 0, 1, 5, 400, 600);
%     [modes, muf] = pellac_link(0, 1500, 2:0.1:30, 1, 5, g);
%     plot([modes.frequency], [modes.group], '.')
%
%   See also pellac_fan, Pellac, plasma.
