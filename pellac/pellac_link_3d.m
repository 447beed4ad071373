% PELLAC_LINK_3D  Finds the HF modes of the O and X waves between two places.
%
%   modes = pellac_link_3d(tx, rx, f, v)
%   [modes, mufs] = pellac_link_3d(tx, rx, f, v, opts)
%
%   For each frequency of f, each wave and each hop count n of opts.hops,
%   finds the rays traced as in pellac_3d (Haselgrove's equations through
%   the volume v with the Appleton-Hartree index) that land on the receiver
%   after n hops, launch elevation and bearing both sought: a magnetised ray
%   leaves the plane of the great circle, so its bearing differs from the
%   path's. The starts are the modes of pellac_link on the vertical plane
%   of the great circle through v (no field), at f and, for the O and X
%   waves, at f less half the gyrofrequency at the path's midpoint (the X
%   wave reflects as if about fH/2 lower). From each start Newton's method
%   on the landing's along- and cross-track offsets (slopes from
%   neighbouring rays, steps halved until the miss falls, the start's
%   branch kept, bisection on elevation once the landing has fallen on both
%   sides of the receiver) refines the launch until the landing lies within
%   opts.tolerance of the receiver. A ray next to a layer's penetration, whose
%   landing moves by more than 1e4 km per degree and faster than the ray
%   integration resolves, is taken within 1 km once no step brings it
%   closer (field miss). A start that fails, or that ends on a mode already
%   found, gives none. The rays are traced on several threads; the results
%   do not depend on their number.
%
%   Inputs (real double):
%     tx     [latitude longitude] (degrees), or [latitude longitude height]
%            with the height in km (default 0), within the volume's
%            latitudes and longitudes, at most 89.9 degrees from the equator
%     rx     [latitude longitude] of the receiver on the ground, likewise;
%            at least 1 km from tx and 10 km from its antipode
%     f      wave frequencies, MHz, 1 to 1e6 (a vector)
%     v      a volume of plasma_volume
%     opts   struct of options (an unknown field is an error):
%       wave          'both' (default: 'O' and 'X'), 'O', 'X' or 'none'
%       hops          hop counts sought, whole numbers 1 to 10 (default 1:3)
%       tolerance     landing within this of rx, km (default 1e-3, at least 1e-6)
%       points        true (default): the points of each mode's ray
%       point_spacing km of group path between recorded points (default 5;
%                     0: every integration step)
%       threads       number of threads (default RADIOPROP_THREADS, else
%                     every core)
%
%   Outputs:
%     modes  1 x N struct array, one element per mode, ordered by frequency (as
%            listed), wave, hop count and elevation, with fields
%       frequency, wave ('O', 'X' or 'none'), hops
%       elevation, bearing   the launch, degrees (bearing clockwise from north)
%       ray      'low' where the landing range falls as the elevation rises,
%                'high' where it rises (the branch of the start)
%       group, phase         group and phase path at the landing, km
%       absorption           dB, weak-absorption approximation along the ray
%       loss                 spreading loss, dB, from two neighbouring rays
%                            as in pellac_3d (NaN where one of them escapes)
%       apex                 highest point of the ray, km
%       arrival_elevation, arrival_bearing   of the arriving ray, degrees
%       miss                 distance of the landing from rx, km
%       axial_ratio, tilt    the landing polarisation as in pellac_3d
%       lat, lon, height     the points of the ray (empty if opts.points is false)
%     mufs   1 x (waves x numel(opts.hops)) struct array, the hop counts of
%            each wave in turn (O before X), with fields
%       wave, hops
%       muf, layer           the highest frequency at which a mode of n hops
%                            exists, to 0.01 MHz (the lower end of the final
%                            bracket), and the layer that sets it, 'E' or 'F'
%                            (the apex of the skip ray below or above 130 km);
%                            NaN where none is found
%       elevation, bearing, group   the launch and group path of the ray at
%                            the MUF (the skip ray, turned to land on the path)
%       lower_bound          true where modes still exist at six times the
%                            highest plasma frequency of the path's plane
%       muf_e, muf_f         the MUF of each layer alone (NaN where none)
%       muf_e_elevation, muf_e_bearing, muf_e_group, muf_e_lower_bound,
%       muf_f_elevation, muf_f_bearing, muf_f_group, muf_f_lower_bound
%                            the ray at each layer's MUF, as above
%            The MUF of a layer is the frequency at which its skip distance
%            (the least along-track landing range over elevation, the
%            bearing turned so that the skip ray lands on the path) equals
%            the path: from the plane's MUF of that layer, bracketed by
%            steps of 0.1 MHz doubling, refined by regula falsi. A layer
%            without a plane MUF has none here either. Only when mufs is
%            asked for are the MUFs sought.
%
%   Ctrl-C stops a long call.
%
%   Example (O and X modes and MUFs from Paris to Warsaw at noon in June):
%     v = plasma_volume(40:1:60, -5:1:30, 0:2:600, 6, 12, 0, 100);
%     [modes, mufs] = pellac_link_3d([48.9 2.3], [52.2 21.0], 9, v, struct('hops', 1:2));
%     [{modes.wave}; num2cell([modes.frequency; modes.hops; modes.elevation])]
%     [{mufs.wave}; num2cell([mufs.hops; mufs.muf])]
%
%   See also pellac_3d, pellac_link, plasma_volume.
