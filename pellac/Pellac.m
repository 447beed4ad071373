% PELLAC  Traces one HF ray through a plasma-frequency grid.
%
%   [k, group, phase, loss, range, height] = Pellac(hs, elev, f, dh, dr, nr, nh, grid)
%
%   Integrates the ray equations in the plane of propagation over a spherical
%   Earth (radius 6378.135 km) in adaptive Runge-Kutta-Fehlberg steps of group
%   path, reflects the ray at the ground for at most 10 ground contacts and
%   returns sampled points: a point each 40 km of group path or 1 degree of
%   turning above 10 km height, and every ground point. The trace ends at the
%   top of the grid ((nh - 2) * dh - 10 km), at its far edge ((nr - 1) * dr km
%   of ground range) or at the 10th ground contact; at most 10000 points.
%
%   Inputs (real double; of inputs 1 to 7 only the first element is used):
%     hs      start height of the ray (transmitter) above the ground, km,
%             from 0 up to below the grid top
%     elev    launch elevation above the local horizontal, degrees (finite)
%     f       wave frequency, MHz, 0 or of magnitude 1 to 1e6; f < 0 traces
%             |f| without phase path and loss (outputs 3 and 4 are then zero)
%     dh      height step between grid rows, km, at least 0.001
%     dr      ground-range step between grid columns, km, at least 0.001
%     nr      number of grid columns, at least 4 (truncated toward zero)
%     nh      number of grid rows, at least 6 (truncated toward zero)
%     grid    plasma frequency, MHz, an nh x nr matrix, or a vector of at
%             least nh*nr values read column-major: grid(i, j) is at height
%             (i - 1) * dh km and ground range (j - 1) * dr km, as returned
%             by plasma; a matrix of any other shape is an error
%
%   The grid top, (nh - 2) * dh - 10 km, must lie above the ground and at
%   most ten Earth radii (63781.35 km) up, where the Earth's plasma ends;
%   its far edge, (nr - 1) * dr km, at most the Earth's circumference
%   (40075.00412 km). Within these a trace's work is bounded: its ground
%   range grows by at least sqrt(1e-5) km per km of group path, in steps of
%   at least 0.05 km.
%
%   Outputs (k x 1 columns, row 1 the start point):
%     k       number of recorded points, 1 x 1
%     group   group path, km
%     phase   phase path, km
%     loss    spreading loss (free space over the ray-tube distance), dB
%     range   ground range from the transmitter, km
%     height  height above the ground, km (exactly 0 at ground contacts)
%
%   A launch into the ground (hs = 0, elev < 0) is traced as given: its
%   second point is a ground point at the start (ground range and group path
%   about 0, a loss of about -400 dB, the free-space loss over a distance of
%   nearly 0, which means nothing), from which the ray goes on as the ray
%   launched at -elev. pellac_fan and pellac_link refuse such a launch.
%
%   Near vertical incidence the loss is lost: it comes from the width of the
%   ray tube cut at a fixed ground range, which a near-vertical ray meets at
%   a grazing angle, so the width grows as 1/cos(elevation) and its
%   equations divide by the horizontal part of the refractive index. Rays
%   within a few degrees of vertical near their penetration frequency (e.g.
%   88 degrees at 5 MHz by day) then give losses of hundreds of dB, later
%   Inf and NaN; the ray itself (group path, range, height) is sound. The
%   precise mode of pellac_fan and pellac_link cuts the tube at a fixed
%   group path instead and gives a finite loss there.
%
%   NaN values: f = 0, and a start inside overdense plasma (grid frequency
%   at the start above |f|), give points of NaN. Near the ground the grid is
%   extrapolated from rows 2 to 5 (its cubic stencil), so a sharp value in
%   those rows can make a start at 0 km overdense although no grid value
%   exceeds f. Inputs that are not numbers or outside the ranges above, and
%   grids smaller than 6 x 4, are errors. Ctrl-C stops a trace.
%
%   Example (10 MHz at 15 degrees through a June noon ionosphere):
%     g = plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 200, 300);
%     [k, gp, pp, L, x, h] = Pellac(0, 15, 10, 2, 10, 200, 300, g);
%     plot(x, h); xlabel('ground range, km'); ylabel('height, km');
%
%   See also plasma.
