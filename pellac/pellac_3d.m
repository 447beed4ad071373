% PELLAC_3D  Traces HF rays in three dimensions through a magnetised ionosphere.
%
%   rays = pellac_3d(origin, elevation, bearing, f, v)
%   rays = pellac_3d(origin, elevation, bearing, f, v, opts)
%
%   Traces one ray per element of elevation, bearing and f through the
%   volume v of plasma_volume by Haselgrove's equations in spherical
%   coordinates over the spherical Earth, with the Appleton-Hartree index of
%   the ordinary or extraordinary wave (or of the plasma without its field),
%   in steps of group path with error control, hop after hop with specular
%   reflection at the ground, on several threads at once. The plasma
%   frequency squared and the field are B-splines through the volume's
%   values, cubic in latitude and longitude and quintic in height, so their
%   gradients are smooth.
%
%   Inputs (real double):
%     origin     [latitude longitude] (degrees), or [latitude longitude
%                height] with the height in km (default 0), within the
%                volume's latitudes and longitudes and more than 0.1
%                degrees from a pole
%     elevation  launch elevations, degrees, -90 to 90 (at least 0 from the
%                ground)
%     bearing    launch bearings, degrees clockwise from north
%     f          frequencies, MHz, 1 to 1e6; elevation, bearing and f have
%                equal lengths or length 1 (used for every ray)
%     v          a volume of plasma_volume (its fields lat, lon, height, fp,
%                b_north, b_east, b_down and collisions are read)
%     opts       struct of options (an unknown field is an error):
%       wave          'O' (default), 'X' or 'none' (no magnetic field)
%       max_hops      ground contacts traced at most, 1 to 10 (default 10)
%       points        true (default); false leaves the point columns empty
%       point_spacing km of group path between recorded points (default 5;
%                     0: every integration step)
%       spreading     true (default): the spreading loss of each hop from
%                     two neighbouring rays (elevation and bearing 0.001
%                     degrees more), which triples the work; false: NaN
%       tolerance     scales the bounds of the step control (default 1,
%                     0.001 to 1e6)
%       threads       number of threads (default RADIOPROP_THREADS, else
%                     every core); the results do not depend on it
%
%   Output: a 1 x N struct array, one element per ray, with fields
%     elevation, bearing, frequency   the launch
%     lat, lon, height, group, phase, absorption   the recorded points
%                (k x 1: degrees, km, km of group and phase path, dB)
%     hops   H x 15, one row per ground contact: latitude, longitude,
%            ground range from the origin (km, great circle), bearing and
%            elevation of the arriving ray (degrees), group and phase path
%            (km), the hop's highest point (height km, latitude, longitude),
%            the deviation from the launch great circle (km, positive to its
%            right), the absorption (dB, weak-absorption approximation along
%            the ray, from the collision frequency of v), the spreading loss
%            (dB), and the wave's characteristic polarisation at the
%            landing: the axial ratio (minor / major; positive for a
%            right-handed turn about the arriving ray) and the tilt of the
%            major axis from the horizontal in the wave front (degrees)
%     ending 'top' (above the volume), 'volume' (out of its latitudes or
%            longitudes, or within 0.1 degrees of a pole), 'hops', 'steps'
%            (the work bound of 1,000,000 steps), 'evanescent' (the wave
%            cannot exist at the launch point) or 'stalled' (no step meets
%            the error bounds: a singular point of the ray equations, such
%            as the ordinary wave along the field where the two waves meet)
%     steps  integration steps taken
%
%   Ctrl-C stops a long call.
%
%   Example (O and X rays over Europe at noon in June):
%     v = plasma_volume(35:1:65, -15:1:35, 0:2:600, 6, 12, 0, 100);
%     o = pellac_3d([45 10], 5:5:40, 30, 9, v, struct('wave', 'O'));
%     x = pellac_3d([45 10], 5:5:40, 30, 9, v, struct('wave', 'X'));
%     hold on; for r = [o x], plot(r.lon, r.lat); end
%
%   From Python: radioprop.pellac_3d (the rays as an xarray Dataset; see
%   help(radioprop.pellac_3d)).
%
%   See also plasma_volume, pellac_fan.
