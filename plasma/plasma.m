% PLASMA  Climatological ionosphere along a radio path.
%
%   g = plasma(lon0, lat0, az, R, month, hour, minute, dh, dr, nr, nh)
%
%   Returns the plasma frequency (MHz) on a grid of heights by ground ranges
%   along the great circle that leaves (lon0, lat0) at azimuth az. Each
%   column is a four-layer profile (D, E, F1, F2): E and F1 follow the solar
%   zenith angle, the F2 peak comes from the CCIR numerical maps of foF2 and
%   M(3000)F2, the magnetic dip from an eccentric dipole. Activity index 3.
%
%   Inputs (real double scalars; of a matrix only the first element is used):
%     lon0    east longitude of the path origin, degrees
%     lat0    latitude of the path origin, degrees (north positive), -90 to 90
%     az      azimuth of the path, degrees clockwise from north
%     R       sunspot number
%     month   month of the year, 1 to 12 (truncated toward zero)
%     hour    hour of universal time, h (truncated toward zero)
%     minute  minute of universal time, min (truncated toward zero)
%     dh      height step between rows, km
%     dr      ground-range step between columns, km
%     nr      number of columns (ground ranges), truncated; below 1 gives none
%     nh      number of rows (heights), truncated, at most 2001
%
%   Output:
%     g       nh x nr matrix, plasma frequency in MHz; g(i, j) is at height
%             (i - 1) * dh km and ground range (j - 1) * dr km (row 1 on the
%             ground, column 1 at the origin). It is the grid input of Pellac,
%             with dh, dr, nr and nh passed beside it.
%
%   lon0, lat0, az, R, dh and dr must be finite numbers; NaN or infinite
%   values are errors rather than a grid of NaN. Ctrl-C stops the call
%   between columns.
%
%   Example (June noon, eastward from 45 N, peak frequency of column 1):
%     g = plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 200, 300);
%     h = (0:299)' * 2;  [fmax, i] = max(g(:, 1));
%     fprintf('foF2 %.2f MHz at %g km\n', fmax, h(i));
%
%   See also Pellac.
