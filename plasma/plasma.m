% PLASMA  Climatological ionosphere along a radio path.
%
%   g = plasma(lon0, lat0, az, R, month, hour, minute, dh, dr, nr, nh)
%   g = plasma(..., opts)
%
%   Returns the plasma frequency (MHz) on a grid of heights by ground ranges
%   along the great circle that leaves (lon0, lat0) at azimuth az. Each
%   column is a four-layer profile (D, E, F1, F2): E and F1 follow the solar
%   zenith angle; the F2 peak comes from numerical maps, foF2 from the
%   URSI-88 coefficients and M(3000)F2 (which sets the peak height) from the
%   CCIR coefficients; the magnetic dip, which the maps use through the
%   modified dip latitude, from an eccentric dipole. Activity index 3; the
%   day of the month is the 15th.
%
%   Inputs (real double scalars; of a matrix only the first element is used):
%     lon0    east longitude of the path origin, degrees (any finite angle)
%     lat0    latitude of the path origin, degrees (north positive), -90 to 90
%     az      azimuth of the path, degrees clockwise from north (any finite
%             angle; -90 is due west)
%     R       sunspot number (12-month smoothed), 0 to 200. The maps are
%             fitted at 0 and 100 and interpolated; foF2 and M(3000)F2 stop
%             growing at 165, while foE and foF1 grow with R throughout. 200
%             is about the largest smoothed sunspot number on the scale the
%             maps were made for (201 in 1958).
%     month   month of the year, a whole number from 1 to 12
%     hour    hour of universal time, a whole number from 0 to 23
%     minute  minute of universal time, a whole number from 0 to 59
%     dh      height step between rows, km, above 0; the top row,
%             (nh - 1) * dh, at most 10000 km
%     dr      ground-range step between columns, km, 0 or more; the path,
%             (nr - 1) * dr, at most 40074 km (once around the Earth)
%     nr      number of columns (ground ranges), truncated; below 1 gives none
%     nh      number of rows (heights), truncated, at most 2001
%
%   A fraction of a month, an hour or a minute is an error, not truncated;
%   so are values outside the ranges above, NaN and infinities.
%
%   Output:
%     g       nh x nr matrix, plasma frequency in MHz; g(i, j) is at height
%             (i - 1) * dh km and ground range (j - 1) * dr km (row 1 on the
%             ground, column 1 at the origin). It is the grid input of Pellac,
%             with dh, dr, nr and nh passed beside it.
%
%   opts (optional struct; an unknown field is an error; without it, or
%   with the defaults, the grid is the same to the bit):
%     foF2_maps  'ursi' (default): the URSI-88 foF2 coefficients;
%                'ccir': the CCIR foF2 coefficients (as ITU-R P.533 and
%                P.1239 use them). M(3000)F2 is CCIR's in both cases.
%     field      'dipole' (default): the eccentric dipole at the ground;
%                'igrf': the IGRF-14 main field at 300 km, of opts.year
%     year       decimal year of the field, 1900 to 2030 (with 'igrf' only)
%     profile    'text' (default): the layer model's standard layers, whose
%                F2 peak height comes from M(3000)F2 by a formula (the
%                ratio foF2/foE held at 1.7 or more);
%                'consistent': the F2 peak height moved, column by column,
%                until the one-hop MUF at 3000 km through that column (as
%                a horizontally uniform ionosphere) over foF2 is the maps'
%                M(3000)F2, which is that ratio by definition. An F1 ledge
%                whose own MUF at 3000 km would pass 0.9 of the F2 layer's
%                (and so set that MUF, or hide the F2 layer from it) has
%                foF1 scaled down to hold it there: the ledge fades
%                smoothly as it grows into that role, so the profile and
%                the MUFs follow the ionosphere from minute to minute and
%                column to column. Where no peak height fits with the
%                ledge, the column is fitted without it. foE, foF2 and the
%                thicknesses stay. Traced in closed form through the
%                column the ratio is M(3000)F2 within 0.1 % wherever a
%                column is fitted; pellac_link's MUF agrees within 0.3 %
%                at 54 of 60 seeded columns. The 'text' profile is 12.9 %
%                below to 15.4 % above. It costs about 0.3 ms per column
%                along a path.
%   The maps were fitted with the modified dip of the field of their data:
%   P.533's reference values at its control points follow the IGRF of
%   about 1965 (foF2 within 0.4 %, M(3000)F2 within 0.1 %, with 'ccir');
%   the field of a later year moves the magnetic equator the maps assume
%   (3.7 % in foF2 over the South China Sea with the field of 2000).
%
%   Where the F1 and F2 peaks nearly coincide, the three peak values cannot
%   set three layer amplitudes; such a column, like one without an F1 ledge,
%   is made of the D, E and F2 layers alone. Ctrl-C stops the call between
%   columns. A grid larger than the memory gives an out-of-memory error
%   naming its size.
%
%   Example (June noon, eastward from 45 N, peak frequency of column 1):
%     g = plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 200, 300);
%     h = (0:299)' * 2;  [fmax, i] = max(g(:, 1));
%     fprintf('foF2 %.2f MHz at %g km\n', fmax, h(i));
%
%   See also Pellac.
