function fns = fuzz_functions()
  % The MEX functions the fuzz test calls: for each, how to draw a call and
  % every error message it may give (regular expressions, without the
  % "name: " prefix Octave adds). A new function is one more entry here.
  common = {
    '^\d+ inputs? required\.$'
    '^\d+ outputs? required\.$'
    '^input \d+ must be a real double matrix$'
    '^input \d+ must not be empty$'
    '^input \d+ must be a finite number within the 32-bit integer range$'
    '^input \d+ must hold at least \S+ values$'
    '^input \d+ \(\w+\) must be a (positive )?finite number( of \w+)?$'
    '^out of memory: .+ \(about [0-9.e+]+ GB\)$'
    '^out of memory: the problem needs more storage than can be allocated$'
  };
  fns = struct('name', {}, 'outputs', {}, 'draw', {}, 'messages', {});
  % Ranges shared by Pellac, the fans and the links.
  limits = {
    '^(inputs 4 \(dh\) and 7 \(nh\)|dh and the grid''s rows \(nh = \d+\)): the grid top \(nh - 2\) \* dh - 10 = \S+ km must lie above the ground and at most 63781\.35 km \(ten Earth radii\)$'
    '^(inputs 5 \(dr\) and 6 \(nr\)|dr and the grid''s columns \(nr = \d+\)): the grid''s far edge \(nr - 1\) \* dr = \S+ km must be at most the Earth''s circumference, 40075\.00412 km$'
    '^input [45] \((dh|dr)\) must be at least 0\.001 km$'
  };
  fns(end + 1) = struct('name', 'Pellac', 'outputs', 6, 'draw', @draw_pellac, 'messages', {[common; limits; {
    '^input 6 \(nr\) must be at least 4$'
    '^input 7 \(nh\) must be at least 6$'
    '^input 1 \(hs\) must be a finite start height from 0 up to below the grid top \(nh - 2\) \* dh - 10 = \S+ km$'
    '^input 3 \(f\) must be 0 or have a magnitude from 1 to 1000000 MHz \(a negative f traces the ray without phase path and loss\)$'
    '^input 8 \(grid\) is a \d+ x \d+ matrix, not nh x nr = \d+ x \d+ \(heights x ranges\); a vector of at least nh\*nr values is read column-major$'
  }]});
  fns(end + 1) = struct('name', 'plasma', 'outputs', 1, 'draw', @draw_plasma, 'messages', {[common; {
    '^input 2 \(lat0\) must lie between -90 and 90 degrees$'
    '^11 or 12 inputs required\.$'
    '^opts must be a 1 x 1 struct of options$'
    '^input 4 \(R\) must be a sunspot number from 0 to 200$'
    '^input [567] \((month|hour|minute)\) must be a whole number from [01] to (12|23|59)$'
    '^input 8 \(dh\): the top row, \(nh - 1\) \* dh = \S+ km, must not lie above 10000 km$'
    '^input 9 \(dr\) must not be negative$'
    '^input 9 \(dr\): the path, \(nr - 1\) \* dr = \S+ km, must not exceed 40074 km, once around the Earth$'
    '^input 11 \(nh\) must not exceed 2001$'
  }]});
  fns(end + 1) = struct('name', 'Zorvan', 'outputs', 1, 'draw', @draw_zorvan, 'messages', {[common; {
    '^input 4 \(terrain count\) must be at least 2$'
    '^input 6 \(level count\) must be at least 2$'
    '^input 1\d \((Nr|Nc)\) must be at least 2$'
    '^input 5: the (range|height|conductivity|permittivity|roughness) of terrain point \d+ must be a finite number$'
    '^input 5: terrain ranges must not decrease \(point \d+ lies before point \d+\)$'
    '^input 5: only the first terrain point may lie at range 0 \(point \d+ does\)$'
    '^input 7: the evaporation-duct height \(value 1\) must be a finite number$'
    '^input 7: level height \d+ must be a finite number$'
    '^input 8: level value \d+ must be a finite number$'
    '^input 1 \(ht\): the antenna at \S+ m must lie above the ground at range 0 \(\S+ m\)$'
    '^input 1 \(ht\): the antenna at \S+ m stands too close to the ground: its reference point \S+ m away at the same height is hidden by the ground$'
  }]});
  % Zorvan: what the model covers, and the layout of its tables.
  fns(end).messages = [fns(end).messages; {
    '^input 2 \(pol\) must be 1 \(horizontal\) or 2 \(vertical\)$'
    '^input 3 \(f\) must lie between 1 MHz and 100 GHz \(1 to 100000 MHz\), not \S+ MHz$'
    '^input 9 \(xmax\) must be at most 20037508 m, half the Earth''s circumference, not \S+ m$'
    '^input 10 \(zmax\) must be at most 50000 m, the top of the stratosphere, not \S+ m$'
    '^input 5 must be 5 x M = 5 x \d+ \(one column per terrain point\) or a vector of 5\*M values, not \d+ x \d+$'
    '^input [78] must be a vector of K = \d+ values, not \d+ x \d+$'
    '^input 7: level heights must increase from level 1 at 0 m: level \d+ lies at \S+ m, not above level \d+ at \S+ m$'
  }];
  % Fans and links share their input reading and their checks.
  rays = [common; limits; {
    '^6 or 7 inputs required\.$'
    '^at most [123] outputs? allowed\.$'
    '^(input \d \(\w+\)|opts\.\w+) must be a (real double array|single number|vector|matrix|character string)$'
    '^input [45] \((dh|dr)\) must be a positive finite number of km$'
    '^input 6 \(grid\) (must be at least 6 x 4 \(heights x ranges\), not \d+ x \d+|must hold finite plasma frequencies \(MHz\))$'
    '^opts must be a 1 x 1 struct of options$'
    '^opts has an unknown field ''\w+'' \(known: [a-z_, ]+\)$'
    '^opts\.\w+ (must be true or false|must be a whole number from \d+ to \d+|is not given)$'
    '^opts\.mode must be ''precise'' or ''prescribed'', not ''.*''$'
    '^hs must be a finite start height from 0 up to below the grid top \(nh - 2\) \* dh - 10 = \S+ km$'
    '^(elev|opts\.elevations) must hold finite elevations from -90 to 90 degrees$'
    '^(elev|opts\.elevations) holds \S+ degrees, a launch (into|toward) the ground from hs = \S+ km: (from the ground, elevations must be at least 0 degrees|the scan takes elevations from 0 to 90 degrees)$'
    '^f must (hold finite frequencies from 1 to 1000000 MHz|not be empty)$'
    '^elev and f must (not be empty|have equal lengths or one of them length 1 \(they have \d+ and \d+\))$'
    '^D must be a finite ground range above 0 and at most the grid''s \(nr - 1\) \* dr = \S+ km$'
    '^opts\.hops must (not be empty|hold whole numbers from 1 to (10|opts\.max_hops \(\d+\)))$'
    '^opts\.elevations must (hold at least 2 elevations|be increasing)$'
    '^opts\.tolerance must be a finite number of km, at least 1e-6$'
  }];
  fns(end + 1) = struct('name', 'pellac_fan', 'outputs', 1, 'draw', @draw_fan, 'messages', {rays});
  fns(end + 1) = struct('name', 'pellac_link', 'outputs', 1, 'draw', @draw_link, 'messages', {rays});
  fns(end + 1) = struct('name', 'plasma_volume', 'outputs', 1, 'draw', @draw_volume, 'messages', {[common; {
    '^7 or 8 inputs required\.$'
    '^at most 1 output allowed\.$'
    '^(input \d \(\w+\)|opts\.\w+) must be a (real double array|single number|vector|character string)$'
    '^input [123] \((lat|lon|heights)\) must (hold at least 4 values|hold finite values|increase|increase in equal steps|has more .*)$'
    '^input 1 \(lat\) must lie between -90 and 90 degrees$'
    '^input 2 \(lon\) must span less than 360 degrees$'
    '^input 3 \(heights\) must (lie from 0 to 10000 km|hold at most 2001 heights)$'
    '^input [456] \((month|hour|minute)\) must be a whole number from [01] to (12|23|59)$'
    '^input 7 \(ssn\) must be a sunspot number from 0 to 200$'
    '^opts must be a 1 x 1 struct of options$'
    '^opts has an unknown field ''\w+'' \(known: [A-Za-z0-9_, ]+\)$'
    '^opts\.\w+ (must be .+|is used only with .+|is not given)$'
    '^opts\.field ''igrf'' needs opts\.year, a decimal year from 1900 to 2030$'
  }]});
  fns(end + 1) = struct('name', 'pellac_3d', 'outputs', 1, 'draw', @draw_rays_3d, 'messages', {[common; {
    '^5 or 6 inputs required\.$'
    '^at most 1 output allowed\.$'
    '^(input \d \(\w+\)|opts\.\w+|v\.\w+) must be a (real double array|single number|vector|character string)$'
    '^input 1 \(origin\) must be \[latitude longitude\] or \[latitude longitude height\] in degrees and km$'
    '^input 5 \(v\) must be a volume of plasma_volume.*$'
    '^v\.\w+ must .+$'
    '^origin (must .+|height must lie from 0 up to below the volume''s top, \S+ km)$'
    '^elevation (must hold finite elevations from -90 to 90 degrees|holds a launch into the ground: from the ground, elevations must be at least 0)$'
    '^bearing must hold finite bearings in degrees$'
    '^f must hold finite frequencies from 1 to 1000000 MHz$'
    '^elevation, bearing and f must (have equal lengths or length 1|not be empty)$'
    '^opts must be a 1 x 1 struct of options$'
    '^opts has an unknown field ''\w+'' \(known: [A-Za-z0-9_, ]+\)$'
    '^opts\.\w+ (must be .+|must lie from 0\.001 to 1e6|is not given)$'
  }]});
  fns(end + 1) = struct('name', 'hf_predict', 'outputs', 1, 'draw', @draw_hf_predict, 'messages', {[common; {
    '^6 or 7 inputs required\.$'
    '^at most 1 output allowed\.$'
    '^(input \d \(\w+\)|opts\.\w+) must be a (real double array|single number|vector|character string)$'
    '^input [12] \((tx|rx)\) must be \[latitude longitude\] in degrees$'
    '^input 3 \(month\) must be a whole number in 1\.\.12$'
    '^(tx|rx) (latitude|longitude) must (be finite|lie in \[-\d+, \d+\] degrees)$'
    '^hour must (be finite|lie in \[0, 24\] \(UT\))$'
    '^ssn must (be finite|lie in \[0, 200\])$'
    '^f must (hold at least one frequency|be finite|lie in \[1, 100\] MHz)$'
    '^tx and rx must lie at least 10 km apart$'
    '^tx and rx must lie at least 10 km from each other''s antipode$'
    '^opts must be a 1 x 1 struct of options$'
    '^opts has an unknown field ''\w+'' \(known: [A-Za-z0-9_, ]+\)$'
    '^opts\.\w+ (must be a whole number from \d+ to \d+|is not given|must be one of .+)$'
    '^opts\.\w+ must be finite$'
    '^opts\.bandwidth must lie in \[0\.01, 1000000\] Hz$'
    '^opts\.power must lie in \[-90, 40\] dB\(1 kW\), 1 uW to 10 MW$'
    '^opts\.max_hops must be a whole number in 1\.\.10$'
    '^opts\.(tx|rx)_gain( must hold at least one gain|: a gain table needs one elevation per gain| must lie in \[-100, 40\] dBi)$'
    '^opts\.(tx|rx)_elevation (must (lie in \[0, 90\] degrees|increase)|is used only with opts\.(tx|rx)_gain)$'
    '^opts\.(foF2_maps|field|profile) must be ''\w+'' or ''\w+''$'
    '^opts\.year (is used only with opts\.field ''igrf''|must be a decimal year from 1900 to 2030)$'
    '^opts\.field ''igrf'' needs opts\.year, a decimal year from 1900 to 2030$'
  }]});
end

% Each draw gives a call near the valid ranges, then spoils some of it.
% Valid calls stay small (a few ms); huge finite values are drawn only where
% they end the call at once, since long valid calls are Ctrl-C's business
% (a Pellac range step of 1e300 km lets a ray trapped in a layer run on).

function args = draw_pellac()
  nr = ri(3, 12);  nh = ri(5, 30);
  dh = pick([0.5 2 10 50]);  dr = pick([5 20 100]);
  if (nh - 2) * dh <= 10 && rand() < 0.8, dh = 50; end  % mostly a grid top above the ground
  g = max(0, 12 * rand(nh, nr) .* (rand(nh, nr) < 0.8));
  % Mostly a start below the grid top, at times a vector grid.
  top = (nh - 2) * dh - 10;
  hs = max(0, min(40, top) * rand());
  if rand() < 0.2, g = g(:); end
  args = {hs, 90 * rand() - 2, pick([1 3 10 30]) * (2 * (rand() < 0.9) - 1), dh, dr, nr, nh, g};
  args = spoil(args, {
    1, [-1e300 1e300 -100 0 1e5 top]
    2, [0 90 -90 89.9999 180 1e300]
    3, [0 -0 1e-300 0.3 1 -1 1e6 1e300 -1e300 Inf NaN]
    4, [0 -1 1e-300 1e-3 1e300 Inf NaN]
    5, [0 -1 1e-300 1e-3 1e9 1e300 Inf NaN]
    6, [3 4 -1 0 2^31 -2^31 2^31 - 1 1e10 4.9]
    7, [5 6 -1 0 2^31 -2^31 2^31 - 1 1e10 6.9]
    8, {g', g(1:end - 1, :), g(:)'}
  }, [1 2]);
end

function args = draw_plasma()
  args = {360 * rand() - 180, 180 * rand() - 90, 400 * rand() - 20, 250 * rand(), ri(1, 12), ...
          ri(0, 24), ri(0, 59), pick([0.5 2 10 50]), pick([-10 0 10 200 5000]), ...
          ri(0, 20), ri(0, 120)};
  args = spoil(args, {
    1, [-1e300 1e300 720]
    2, [90 -90 90.0001 -91 1000]
    3, [-1e300 1e300 180 360 -360]
    4, [-1e300 1e300 0 -10]
    5, [0 13 -1 0.5 12.9 2^31 NaN]
    6, [-1e9 1e9 25.7 2^31 NaN]
    7, [-1e9 1e9 90.2 NaN Inf]
    8, [0 -10 1e-300 1e300]
    9, [1e-300 1e300 -1e300]
    10, [0 -5 2^31 - 1 2^31 1e10 NaN]
    11, [0 -5 2001 2002 2^31 NaN]
  }, [1 2 3 4 8 9]);
end

function args = draw_zorvan()
  m = ri(2, 6);
  x = sort([0, cumsum(50 + 500 * rand(1, m - 1))]);
  if rand() < 0.2  % a jump in ground properties: two points at one range
    j = ri(2, m);  x(j) = x(j - 1);
  end
  hgt = (rand(1, m) < 0.5) .* (60 * rand(1, m));
  terrain = [x; hgt; 0.01 + 5 * rand(1, m); 1 + 80 * rand(1, m); 2 * rand(1, m) .* (rand(1, m) < 0.5)];
  k = ri(2, 6);
  lh = [40 * rand(), sort(1000 * rand(1, k - 1))];
  lv = 330 + 118 * lh / 1000 + 20 * randn(1, k);
  args = {hgt(1) + 1 + 50 * rand(), ri(1, 2), 1 + 20 * rand(), m, terrain, k, lh, lv, ...
          x(end) * (0.2 + rand()), 20 + 200 * rand(), ri(2, 12), ri(2, 12)};
  if rand() < 0.1  % a special value inside the terrain or the levels
    t = args{5};  t(ri(1, numel(t))) = pick([NaN Inf -Inf]);  args{5} = t;
  end
  if rand() < 0.05
    args{pick([7 8])} = pick({[NaN 1], [0 Inf], []});
  end
  args = spoil(args, {
    1, [-1e300 1e300 0 -5 hgt(1)]
    2, [-1e9 1e9 2^31 NaN 0.9 1.9 2.5]
    3, [0 -1e300 1e300 -10 1e-300]
    4, [0 1 -1 2^31 NaN m + 1]
    6, [0 1 -1 2^31 NaN k + 1]
    9, [0 -1e308 1e300 -1]
    10, [0 -1e300 1e300 -50]
    11, [0 1 -3 2^31 1e9 NaN]
    12, [0 1 -3 2^31 1e9 NaN]
  }, [1 3 9 10]);
end

function [g, dh, dr] = ray_grid()
  nr = ri(3, 8);  nh = ri(5, 24);
  dh = pick([2 10 25]);  dr = pick([20 100]);
  g = max(0, 12 * rand(nh, nr) .* (rand(nh, nr) < 0.8));
end

function opts = ray_options(link)
  fields = {'mode', pick({'precise', 'prescribed', 'other', 3}); 'threads', pick([1 2 0 1.5]);
            'max_hops', pick([1 3 10 11]); 'points', pick({true, false, 2})};
  if link
    fields = [fields; {'hops', pick({1, [1 2], [0 3], []}); 'elevations', pick({[5 30 60], [10 5], 20, [-5 10 30]});
                       'tolerance', pick([1 1e-7 NaN])}];
  end
  fields(end + 1, :) = {'colour', 1};
  opts = struct();
  for k = find(rand(1, rows(fields)) < 0.3)
    opts.(fields{k, 1}) = fields{k, 2};
  end
end

function args = draw_fan()
  [g, dh, dr] = ray_grid();
  n = ri(1, 3);
  args = {20 * rand(), 5 + 80 * rand(1, n), pick([3 7 15 30]) * ones(1, pick([1 n])), dh, dr, g};
  if rand() < 0.3, args{7} = ray_options(false); end
  args = spoil(args, {
    1, [-1 0 1e300 NaN]
    2, {[], [NaN 10], [-91 10], [10 20 30 40], [-20 20], [0 -0.5]}
    3, {[], 0, -5, [Inf 5], [1 2 3 4], 1e-300, 1e7}
    4, [0 -1 1e-300 NaN 1e300]
    5, [0 -1 1e-300 Inf 1e9]
    6, {zeros(5, 4), zeros(6, 3), [NaN(6, 4)], ones(6, 4)}
  }, [1 2 3]);
end

function args = draw_link()
  [g, dh, dr] = ray_grid();
  % One frequency: a link search traces many fans.
  args = {5 * rand(), (columns(g) - 1) * dr * (0.2 + 0.9 * rand()), pick([3 7 15]), dh, dr, g};
  if rand() < 0.3, args{7} = ray_options(true); end
  args = spoil(args, {
    1, [-1 0 1e300 NaN]
    2, [0 -10 1e300 NaN]
    3, {[], 0, -5, [Inf 5], 1e-300}
    4, [0 -1 1e-300 NaN 1e300]
    5, [0 -1 1e-300 Inf 1e9]
    6, {zeros(5, 4), zeros(6, 3), ones(6, 4)}
  }, [1 2 3]);
end

function args = draw_hf_predict()
  % The method's geometry keeps valid calls to milliseconds (rays: Ctrl-C's
  % and the physics tests' business).
  tx = [160 * rand() - 80, 360 * rand() - 180];
  rx = tx + [pick([-1 1]) * 40 * rand(), pick([-1 1]) * 50 * rand()];
  f = pick({[7 14], 10, 2:4:30, 25});
  opts = struct('geometry', 'method');
  fields = {'power', pick([0 -10 NaN 40 -91 1e308]); 'tx_gain', pick({2, [0 3], [], 41, 1e308});
            'tx_elevation', pick({[0 20], [20 10], 95}); 'rx_gain', pick({-1, Inf, -100});
            'bandwidth', pick([1 3000 0 -5 0.01 4.9e-324 1e7]); 'noise', pick({'rural', 'quiet rural', 'urban', 3});
            'field', pick({'igrf', 'dipole', 'flat'}); 'year', pick([NaN 2000 1800]);
            'required_snr', pick([10 NaN]); 'max_hops', pick([1 6 10 11 2.5]); 'threads', pick([1 0 5000]);
            'geometry', pick({'method', 'flat'}); 'colour', 1};
  for k = find(rand(1, rows(fields)) < 0.15)
    opts.(fields{k, 1}) = fields{k, 2};
  end
  args = {tx, rx, ri(1, 12), 24 * rand(), 200 * rand(), f, opts};
  args = spoil(args, {
    1, {[91 0], [0 0 0], [NaN 1]}
    2, {tx, tx + [0 0.01], [-tx(1) tx(2) + 180]}
    3, [0 13 5.5 NaN]
    4, [-1 25 NaN]
    5, [-1 500 Inf]
    6, {[], 0, -5, [Inf 5], 200, 0.5, 1e-6, 4.9e-324, [1 100]}
  }, [3 4 5]);
  if numel(args) == 6
    args{7} = struct('geometry', 'method');  % no call with rays
  end
end

function args = draw_volume()
  n = ri(4, 7);
  lat0 = 170 * rand() - 85;
  args = {lat0 + (0:n - 1) * pick([0.5 1 2]), 360 * rand() - 180 + (0:ri(4, 7) - 1) * pick([1 5]), ...
          0:pick([5 10 50]):pick([100 400 1000]), ri(1, 12), ri(0, 23), ri(0, 59), 200 * rand()};
  if rand() < 0.3
    args{8} = pick({struct('field', 'igrf', 'year', 1900 + 130 * rand()), struct('profile', 'consistent'), ...
                    struct('collisions', [1e4 90 0.1 10 150 0.02]), struct('foF2_maps', 'ccir')});
  end
  args = spoil(args, {
    1, {[-91 -90 -89 -88], [1 2 3], [1 2 4 5], [0 0 0 0], 1e300 * [1 2 3 4]}
    2, {[0 180 360 540], [5 4 3 2]}
    3, {[-10 0 10 20], 0:0.1:300, [0 1e300 2e300 3e300]}
    4, [0 13 0.5 NaN]
    7, [-1 201 NaN 1e300]
  }, [4 5 6 7]);
end

function args = draw_rays_3d()
  persistent v
  if isempty(v)
    v = plasma_volume(40:2:50, 0:2:10, 0:10:400, 6, 12, 0, 80, struct('field', 'igrf', 'year', 2020));
  end
  n = ri(1, 3);
  o = struct('wave', pick({'O', 'X', 'none'}), 'spreading', rand() < 0.3, 'points', rand() < 0.5, ...
             'max_hops', ri(1, 3), 'threads', ri(1, 3));
  args = {[41 + 8 * rand(), 1 + 8 * rand(), pick([0 0 50])], 90 * rand(1, n), 360 * rand(), 2 + 28 * rand(), v, o};
  args = spoil(args, {
    1, {[95 0], [90 5], [-89.95 5], [30 5], [45 5 -1], [45 5 1e300], [45]}
    2, [-5 100 1e300]
    4, [0 0.5 1e7 -9]
    5, {3, struct(), rmfield(v, 'fp'), setfield(v, 'fp', -v.fp), setfield(v, 'lat', [1 2 4 5]), setfield(v, 'b_down', 'abc')}
    6, {struct('wave', 'Q'), struct('tolerance', 0), struct('point_spacing', -1), struct('max_hops', 0)}
  }, [2 3 4]);
end

function args = spoil(args, specials, nonfinite)
  % With some chance: one special value, NaN or an infinity in an input that
  % takes any number, a wrong type or shape, or a wrong input count.
  r = rand();
  if r < 0.3
    c = ri(1, rows(specials));
    if specials{c, 1} <= numel(args)
      args{specials{c, 1}} = pick(specials{c, 2});
    end
  elseif r < 0.4
    args{pick(nonfinite)} = pick([NaN Inf -Inf]);
  elseif r < 0.5
    k = ri(1, numel(args));
    as_single = 1;
    if isnumeric(args{k}), as_single = single(args{k}); end
    args{k} = pick({[], as_single, int32(3), 1 + 2i, 'a', true, sparse(1), {1}, ...
                    struct('a', 1), zeros(0, 3), repmat(args{k}, 2, 2)});
  elseif r < 0.53
    if rand() < 0.5
      args = args(1:end - ri(1, numel(args)));
    else
      args(end + 1) = {1};
    end
  end
end

function k = ri(lo, hi)
  % A whole number from lo to hi (randi, without its argument checks).
  k = lo + floor(rand() * (hi - lo + 1));
end

function v = pick(list)
  if iscell(list)
    v = list{ri(1, numel(list))};
  else
    v = list(ri(1, numel(list)));
  end
end
