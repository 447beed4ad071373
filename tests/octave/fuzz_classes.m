function classes = fuzz_classes()
  % Calls of the classes the fuzz test once found wrong, each with what it
  % must now give: the exact error (without the "name: " prefix), or '' for
  % a call that must run, within the time limit and with no NaN the help
  % does not name. Rows: {function, outputs, inputs, expected}.
  g = plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 200, 300);
  % A rough 42 x 29 grid of 0-14 MHz (a fifth of the nodes empty) from a
  % fixed generator: steep gradients that trap precise rays. In this one the
  % ray below makes its 10 hops, and its tube spreads beyond any measure
  % (loss Inf) on the way.
  rand('state', 24);
  rough = 14 * rand(42, 29) .* (rand(42, 29) < 0.8);
  top = 'the grid top (nh - 2) * dh - 10 = %s km must lie above the ground and at most 63781.35 km (ten Earth radii)';
  edge = 'the grid''s far edge (nr - 1) * dr = %s km must be at most the Earth''s circumference, 40075.00412 km';
  start = 'input 1 (hs) must be a finite start height from 0 up to below the grid top (nh - 2) * dh - 10 = 586 km';
  freq = 'input 3 (f) must be 0 or have a magnitude from 1 to 1000000 MHz (a negative f traces the ray without phase path and loss)';
  % HF edges: a path from 1 m beside the pole and one across the date line
  % are the links from their neighbours; a LUF never above the MUF.
  north = plasma(0, 89.99 - 2000 / 6378.134765625 * 180 / pi, 0, 80, 3, 12, 0, 2, 10, 101, 401);
  pole = hf_predict([89.99999 0], [81.0064 0], 3, 12, 80, [5 10 15]);
  method = struct('geometry', 'method');
  east = hf_predict([-60 175], [-50 -170], 7, 3, 50, [5 10 15], method);
  long_way = hf_predict([89.99999 0], [81.0064 0], 3, 12, 80, [5 10 15], struct('path', 'long'));
  hf = {[55.75 37.58], [52.4862 -1.8904], 5, 18, 10};
  frange = 'f must lie in [1, 100] MHz';
  classes = {
    % Absurd but finite values.
    'Pellac', 6, {1e300, 20, 10, 2, 10, 200, 300, g}, start
    'Pellac', 6, {-100, 20, 10, 2, 10, 200, 300, g}, start
    'Pellac', 6, {0, 20, 1e-300, 2, 10, 200, 300, g}, freq
    'Pellac', 6, {0, 20, 10, 1e-300, 10, 200, 300, g}, 'input 4 (dh) must be at least 0.001 km'
    'Pellac', 6, {0, 20, 10, 2, 1e-300, 200, 300, g}, 'input 5 (dr) must be at least 0.001 km'
    % Work without a bound: a trace 1e302 km tall and 1.2e11 km long.
    'Pellac', 6, {0, 5.21, 36.38, 1e300, 1e9, 120, 200, g(:)}, ['inputs 4 (dh) and 7 (nh): ' sprintf(top, '1.98e+302')]
    % The transposed grid.
    'Pellac', 6, {0, 20, 10, 2, 10, 200, 300, g'}, 'input 8 (grid) is a 200 x 300 matrix, not nh x nr = 300 x 200 (heights x ranges); a vector of at least nh*nr values is read column-major'
    % Traced as the help says: a launch into the ground, rays near vertical.
    'Pellac', 6, {0, -1, 2, 2, 10, 200, 300, g}, ''
    'Pellac', 6, {0, 88, 5, 2, 10, 200, 300, g}, ''
    'Pellac', 6, {0, 89.5, 4, 2, 10, 200, 300, g}, ''
    % Launches into the ground.
    'pellac_fan', 1, {0, [-20 20], 10, 2, 10, g}, 'elev holds -20 degrees, a launch into the ground from hs = 0 km: from the ground, elevations must be at least 0 degrees'
    'pellac_link', 2, {0, 1500, [8 10 12], 2, 10, g, struct('elevations', -30:0.5:60)}, 'opts.elevations holds -30 degrees, a launch into the ground from hs = 0 km: the scan takes elevations from 0 to 90 degrees'
    % Steps of a billion km; a grid whose top lies below the ground.
    'pellac_fan', 1, {0, 20, 10, 2, 1e9, g}, ['dr and the grid''s columns (nr = 200): ' sprintf(edge, '1.99e+11')]
    'pellac_link', 2, {0, 1500, 10, 2, 1e9, g}, ['dr and the grid''s columns (nr = 200): ' sprintf(edge, '1.99e+11')]
    'pellac_fan', 1, {0, 20, 10, 2, 10, ones(6, 4)}, ['dh and the grid''s rows (nh = 6): ' sprintf(top, '-2')]
    'pellac_fan', 1, {0, 20, 1e-300, 2, 10, g}, 'f must hold finite frequencies from 1 to 1000000 MHz'
    % Near-vertical rays keep a finite loss in the precise mode.
    'pellac_fan', 1, {0, [88 89.5 90], [5 4 4], 2, 10, g}, ''
    % The precise ray that once never ended, and more through the same grid.
    'pellac_fan', 1, {3.9941810539638616, 20.68827352213162, 3.8043262429389344, 0.5, 100, rough}, ''
    'pellac_fan', 1, {5, 0:10:80, 6, 0.5, 100, rough}, ''
    'pellac_fan', 1, {5, 45, [3 6 9], 0.5, 100, rough, struct('mode', 'prescribed')}, ''
    % Near a pole, the path's own meridian; across the date line, one place.
    'plasma', 1, {0, 89.99, 180, 80, 3, 12, 0, 2, 10, 101, 401}, @(g) max(abs(g(:, 101) - north(:, 101))) < 1e-3
    'hf_predict', 1, {[89.99999 123], [81.0064 0], 3, 12, 80, [5 10 15]}, ...
        @(p) max(abs(p.field - pole.field)) < 0.05 && abs(p.muf - pole.muf) < 0.05
    'hf_predict', 1, {[-60 175], [-50 190], 7, 3, 50, [5 10 15], method}, @(p) max(abs(p.snr - east.snr)) < 1e-6
    'hf_predict', 1, {[90 77], [81.0064 0], 3, 12, 80, [5 10 15], struct('path', 'long')}, ...
        @(p) max(abs(p.field - long_way.field)) < 0.05
    % One frequency range for the rays and the method.
    'hf_predict', 1, {hf{:}, [10 0.5]}, frange
    'hf_predict', 1, {hf{:}, 1e-6, method}, frange
    'hf_predict', 1, {hf{:}, 4.9e-324, method}, frange
    % Powers and bandwidths no transmitter or receiver has.
    'hf_predict', 1, {hf{:}, 10, struct('power', 1e308)}, 'opts.power must lie in [-90, 40] dB(1 kW), 1 uW to 10 MW'
    'hf_predict', 1, {hf{:}, 10, struct('bandwidth', 4.9e-324)}, 'opts.bandwidth must lie in [0.01, 1000000] Hz'
    % A frequency above the MUF, carried by above-MUF modes alone, is not the LUF.
    'hf_predict', 1, {[4.53116 -49.792406], [16.332382 -53.615967], 9, 16, 181.71, 25.09}, @(p) isnan(p.luf)
    % Options that would be taken and ignored, and the option a message names.
    'hf_predict', 1, {hf{:}, 10, struct('year', NaN)}, 'opts.year is used only with opts.field ''igrf'''
    'hf_predict', 1, {hf{:}, 10, struct('tx_gain', [0 1], 'tx_elevation', [0 95])}, 'opts.tx_elevation must lie in [0, 90] degrees'
  };
end
