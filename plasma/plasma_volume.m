% PLASMA_VOLUME  The ionosphere on a grid of latitude x longitude x height.
%
%   v = plasma_volume(lat, lon, heights, month, hour, minute, ssn)
%   v = plasma_volume(lat, lon, heights, month, hour, minute, ssn, opts)
%
%   Evaluates the climatological layer model of plasma (the same maps,
%   layers and options) in every column of the grid, with the geomagnetic
%   main field at every point and an electron collision-frequency profile,
%   for rays traced in three dimensions by pellac_3d.
%
%   Inputs (real double):
%     lat      latitudes, degrees, -90 to 90, at least 4, increasing in
%              equal steps
%     lon      east longitudes, degrees, at least 4, increasing in equal
%              steps, spanning less than 360 degrees (a grid whose next step
%              would close the circle, e.g. 0:5:355, is periodic)
%     heights  km above the ground, 0 to 10000, 4 to 2001 values increasing
%              in equal steps
%     month    1 to 12;  hour  0 to 23 (UT);  minute  0 to 59
%     ssn      sunspot number, 0 to 200
%     opts     struct of options (an unknown field is an error):
%       foF2_maps, field, year, profile   as for plasma ('dipole': the
%                 eccentric dipole of the layer model, 29806 nT on its
%                 equator at the surface; 'igrf': the main field of the
%                 decimal year opts.year, 1900 to 2030)
%       collisions  [nu1 h1 a1 nu2 h2 a2]: the collision frequency
%                 nu1 exp(-a1 (h - h1)) + nu2 exp(-a2 (h - h2)) s^-1, h in
%                 km (default [3.65e4 100 0.148 30 140 0.0183], a commonly
%                 used model profile of electron collision frequency with
%                 height: about 3e6 s^-1 at 70 km in the D region)
%
%   Output: a struct with fields
%     lat, lon, height    the axes (column vectors)
%     fp                  plasma frequency, MHz, numel(lat) x numel(lon) x
%                         numel(heights)
%     b_north, b_east, b_down   the main field, nT, same size
%     nu                  collision frequency at each height, s^-1
%     collisions          the profile's six parameters
%
%   The memory a volume needs is checked before it is taken: a volume
%   larger than the machine's memory is an out-of-memory error naming its
%   size. Ctrl-C stops a long call.
%
%   Example (a June noon volume over Europe, 2 degrees by 2 degrees):
%     v = plasma_volume(30:2:70, -20:2:40, 0:2:600, 6, 12, 0, 100);
%     imagesc(v.lon, v.lat, max(v.fp, [], 3)); axis xy; colorbar
%
%   From Python: radioprop.plasma_volume (an xarray Dataset with CF
%   coordinates; see help(radioprop.plasma_volume)).
%
%   See also plasma, pellac_3d.
