function calls = leak_calls()
  % The calls the leak test repeats: each row is {function, outputs, inputs,
  % error}, error '' for a call that succeeds, else its message (exact, or a
  % part of it after '~'). Every option each function has, and calls that
  % fail on their input (an error must free what the call took). A new
  % function or option is one more row here.
  g = plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 60, 150);
  sea = [0 2000; 0 0; 4 4; 70 70; 0 0];
  v = plasma_volume(40:2:46, 0:2:6, 0:10:300, 6, 12, 0, 80);
  v4 = plasma_volume(42:1:47, 0:1:7, 0:4:400, 6, 12, 0, 80);
  link3d_opts = struct('wave', 'X', 'hops', 1, 'points', false, 'tolerance', 1e-2, 'point_spacing', 0, 'threads', 2);
  fan_opts = struct('mode', 'prescribed', 'threads', 2, 'max_hops', 3, 'points', false);
  link_opts = struct('mode', 'precise', 'threads', 2, 'max_hops', 2, 'points', true, ...
                     'hops', [1 2], 'elevations', 2:4:40, 'tolerance', 1e-2);
  model = struct('foF2_maps', 'ccir', 'field', 'igrf', 'year', 2010, 'profile', 'consistent');
  hf_opts = struct('power', 3, 'tx_gain', [0 4], 'tx_elevation', [0 30], 'rx_gain', 2, ...
                   'bandwidth', 2400, 'noise', 'rural', 'required_snr', 6, 'max_hops', 3, ...
                   'threads', 2, 'foF2_maps', 'ccir', 'geometry', 'method');
  calls = {
    'plasma',      1, {0, 45, 90, 100, 6, 12, 0, 2, 10, 60, 150}, ''
    'plasma',      1, {0, 45, 90, 100, 6, 12, 0, 2, 10, 20, 150, model}, ''
    'plasma',      1, {0, 45, 90, 100, 6, 12, 0, 2, 10, 20, 150, struct('colour', 1)}, '~plasma: opts has an unknown field ''colour'''
    'plasma',      1, {0, 95, 90, 100, 6, 12, 0, 2, 10, 60, 150}, 'plasma: input 2 (lat0) must lie between -90 and 90 degrees'
    'plasma_volume', 1, {40:2:46, 0:2:6, 0:10:300, 6, 12, 0, 80, setfield(model, 'collisions', [1e4 100 0.1 0 100 0])}, ''
    'plasma_volume', 1, {40:2:46, 0:2:6, 0:10:300, 6, 12, 0, 80, struct('colour', 1)}, '~plasma_volume: opts has an unknown field ''colour'''
    'pellac_3d',   1, {[43 3], [10 40], 30, 9, v}, ''
    'pellac_3d',   1, {[43 3], 20, [0 90], [7 9], v, struct('wave', 'X', 'max_hops', 2, 'points', false, 'point_spacing', 0, 'spreading', false, 'tolerance', 10, 'threads', 2)}, ''
    'pellac_3d',   1, {[43 3], 20, 0, 9, setfield(v, 'fp', -v.fp)}, 'pellac_3d: v.fp must hold finite plasma frequencies of at least 0 MHz'
    'pellac_3d',   1, {[43 3], 20, 0, 9, v, struct('colour', 1)}, '~pellac_3d: opts has an unknown field ''colour'''
    'pellac_link_3d', 1, {[43 1], [46 6], 4, v4, link3d_opts}, ''
    'pellac_link_3d', 2, {[43 1], [46 6], 4, v4, struct('wave', 'Q')}, 'pellac_link_3d: opts.wave must be ''O'', ''X'', ''both'' or ''none'', not ''Q'''
    'Pellac',      6, {0, 15, 10, 2, 10, 60, 150, g}, ''
    'Pellac',      6, {0, 15, -10, 2, 10, 60, 150, g}, ''  % without losses
    'Pellac',      6, {0, 15, 10, 2, 10, 60, 150, g(1:10)}, 'Pellac: input 8 must hold at least nh*nr values'
    'Zorvan',      1, {20, 1, 30, 2, sea, 2, [0 1000], [330 448], 2000, 100, 4, 5}, ''
    'Zorvan',      1, {20, 1, 30, 2, sea, 2, [0 1000], [330 448], 2000, 100, 2, 5}, ''  % the fewest rows
    'Zorvan',      1, {20, 1, 30, 2, sea, 2, [0 1000], [330 448], 2000, 100, 1, 5}, 'Zorvan: input 11 (Nr) must be at least 2'
    'pellac_fan',  1, {0, [5 20 40], 10, 2, 10, g}, ''
    'pellac_fan',  1, {0, [5 20 40], [8 10 12], 2, 10, g, fan_opts}, ''
    'pellac_fan',  1, {0, [5 20], 10, 2, 10, g, struct('colour', 1)}, '~pellac_fan: opts has an unknown field ''colour'''
    'pellac_fan',  1, {0, [5 20], 10, 2, 10, cat(3, g, g)}, 'pellac_fan: input 6 (grid) must be a matrix'
    'pellac_link', 1, {0, 400, [6 9], 2, 10, g}, ''
    'pellac_link', 2, {0, 400, [6 9], 2, 10, g, link_opts}, ''
    'pellac_link', 2, {0, 400, 9, 2, 10, g, struct('elevations', [5 3])}, 'pellac_link: opts.elevations must be increasing'
    'hf_predict',  1, {[51 0], [48 11], 5, 12, 50, [7 14], hf_opts}, ''
    'hf_predict',  1, {[51 0], [52 1], 5, 12, 50, [7 14], struct('max_hops', 2, 'geometry', 'method')}, ''
    'hf_predict',  1, {[51 0], [48 11], 5, 12, 50, [7 14], struct('noise', 'urban')}, '~hf_predict: opts.noise must be one of '
  };
end
