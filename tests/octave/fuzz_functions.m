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
  fns(end + 1) = struct('name', 'Pellac', 'outputs', 6, 'draw', @draw_pellac, 'messages', {[common; {
    '^input 6 \(nr\) must be at least 4$'
    '^input 7 \(nh\) must be at least 6$'
  }]});
  fns(end + 1) = struct('name', 'plasma', 'outputs', 1, 'draw', @draw_plasma, 'messages', {[common; {
    '^input 2 \(lat0\) must lie between -90 and 90 degrees$'
    '^input 5 \(month\) must be between 1 and 12$'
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
end

% Each draw gives a call near the valid ranges, then spoils some of it.
% Valid calls stay small (a few ms); huge finite values are drawn only where
% they end the call at once, since long valid calls are Ctrl-C's business
% (a Pellac range step of 1e300 km lets a ray trapped in a layer run on).

function args = draw_pellac()
  nr = ri(2, 12);  nh = ri(4, 30);
  dh = pick([0.5 2 10 50]);  dr = pick([5 20 100]);
  g = max(0, 12 * rand(nh, nr) .* (rand(nh, nr) < 0.8));
  args = {40 * rand() - 5, 90 * rand() - 2, pick([1 3 10 30]) * (2 * (rand() < 0.9) - 1), ...
          dh, dr, nr, nh, g};
  args = spoil(args, {
    1, [-1e300 1e300 -100 0 1e5]
    2, [0 90 -90 89.9999 180 1e300]
    3, [0 -0 1e-300 1e300 -1e300 Inf NaN]
    4, [0 -1 1e-300 Inf NaN]
    5, [0 -1 1e-300 Inf NaN]
    6, [3 4 -1 0 2^31 -2^31 2^31 - 1 1e10 4.9]
    7, [5 6 -1 0 2^31 -2^31 2^31 - 1 1e10 6.9]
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
  args = {hgt(1) + 1 + 50 * rand(), ri(0, 3), 1 + 20 * rand(), m, terrain, k, lh, lv, ...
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

function args = spoil(args, specials, nonfinite)
  % With some chance: one special value, NaN or an infinity in an input that
  % takes any number, a wrong type or shape, or a wrong input count.
  r = rand();
  if r < 0.3
    c = ri(1, rows(specials));
    args{specials{c, 1}} = pick(specials{c, 2});
  elseif r < 0.4
    args{pick(nonfinite)} = pick([NaN Inf -Inf]);
  elseif r < 0.5
    k = ri(1, numel(args));
    args{k} = pick({[], single(args{k}), int32(3), 1 + 2i, 'a', true, sparse(1), {1}, ...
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
