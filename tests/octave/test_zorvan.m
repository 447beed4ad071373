function test_zorvan()
  % Gateway of Zorvan: counts first, then the inputs, then a small run.
  sea = [0 2000; 0 0; 4 4; 70 70; 0 0];
  lh = [0 1000];
  lv = [330 448];
  args = {20, 1, 30, 2, sea, 2, lh, lv, 2000, 100, 4, 5};
  run = @one_call;

  expect_zorvan_error(@() Zorvan(args{1:11}), '12 inputs required.');
  expect_zorvan_error(@() Zorvan(args{:}, 0), '12 inputs required.');
  expect_zorvan_error(@() call_with_outputs(2, args(1:11)), '12 inputs required.');
  expect_zorvan_error(@() call_with_outputs(0, args), '1 output required.');
  expect_zorvan_error(@() call_with_outputs(2, args), '1 output required.');

  bad = {
    {4, 1}, 'input 4 (terrain count) must be at least 2';
    {5, sea(:, 1)}, 'input 5 must hold at least 5*M values';
    {5, [2000 1000; 0 0; 4 4; 70 70; 0 0]}, '~input 5: terrain ranges must not decrease';
    {6, 1}, 'input 6 (level count) must be at least 2';
    {7, 0}, 'input 7 must hold at least K values';
    {8, 330}, 'input 8 must hold at least K values';
    {1, NaN}, 'input 1 (ht) must be a finite number of metres';
    {1, Inf}, 'input 1 (ht) must be a finite number of metres';
    {1, 0}, 'input 1 (ht): the antenna at 0 m must lie above the ground at range 0 (0 m)';
    {1, -3}, 'input 1 (ht): the antenna at -3 m must lie above the ground at range 0 (0 m)';
    {3, 0}, 'input 3 (f) must be a positive finite number of MHz';
    {3, -30}, 'input 3 (f) must be a positive finite number of MHz';
    {3, NaN}, 'input 3 (f) must be a positive finite number of MHz';
    {9, 0}, 'input 9 (xmax) must be a positive finite number of metres';
    {9, -1e308}, 'input 9 (xmax) must be a positive finite number of metres';
    {9, Inf}, 'input 9 (xmax) must be a positive finite number of metres';
    {10, 0}, 'input 10 (zmax) must be a positive finite number of metres';
    {10, -50}, 'input 10 (zmax) must be a positive finite number of metres';
    {10, NaN}, 'input 10 (zmax) must be a positive finite number of metres';
    {5, [NaN 2000; 0 0; 4 4; 70 70; 0 0]}, 'input 5: the range of terrain point 1 must be a finite number';
    {5, [0 2000; 0 Inf; 4 4; 70 70; 0 0]}, 'input 5: the height of terrain point 2 must be a finite number';
    {5, [0 2000; 0 0; 4 4; 70 70; 0 NaN]}, 'input 5: the roughness of terrain point 2 must be a finite number';
    {5, [0 2000; 0 0; NaN 4; 70 70; 0 0]}, 'input 5: the conductivity of terrain point 1 must be a finite number';
    {7, [NaN 1000]}, 'input 7: the evaporation-duct height (value 1) must be a finite number';
    {7, [0 Inf]}, 'input 7: level height 2 must be a finite number';
    {8, [330 NaN]}, 'input 8: level value 2 must be a finite number';
    {11, 1}, 'input 11 (Nr) must be at least 2';
    {12, 1.5}, 'input 12 (Nc) must be at least 2';
    {11, NaN}, 'input 11 must be a finite number within the 32-bit integer range';
    % What the model covers, and the layout of the tables.
    {2, 0}, 'input 2 (pol) must be 1 (horizontal) or 2 (vertical)';
    {2, 3}, 'input 2 (pol) must be 1 (horizontal) or 2 (vertical)';
    {3, 1e-300}, 'input 3 (f) must lie between 1 MHz and 100 GHz (1 to 100000 MHz), not 1e-300 MHz';
    {3, 2e5}, 'input 3 (f) must lie between 1 MHz and 100 GHz (1 to 100000 MHz), not 200000 MHz';
    {9, 1e9}, 'input 9 (xmax) must be at most 20037508 m, half the Earth''s circumference, not 1e+09 m';
    {10, 1e5}, 'input 10 (zmax) must be at most 50000 m, the top of the stratosphere, not 100000 m';
    {5, [sea, sea]}, 'input 5 must be 5 x M = 5 x 2 (one column per terrain point) or a vector of 5*M values, not 5 x 4';
    {5, sea'}, 'input 5 must be 5 x M = 5 x 2 (one column per terrain point) or a vector of 5*M values, not 2 x 5';
    {7, [0 1000 2000]}, 'input 7 must be a vector of K = 2 values, not 1 x 3';
    {8, [330 448; 330 448]}, 'input 8 must be a vector of K = 2 values, not 2 x 2';
    {7, [0 -5]}, 'input 7: level heights must increase from level 1 at 0 m: level 2 lies at -5 m, not above level 1 at 0 m';
  };
  for c = 1:rows(bad)
    a = args;
    a{bad{c, 1}{1}} = bad{c, 1}{2};
    expect_zorvan_error(@() run(a), bad{c, 2});
  end
  a = args;
  a{9} = 2e7;
  a{12} = 2000;  % two hundred thousand planes of 2000 heights
  expect_zorvan_error(@() run(a), 'out of memory: the march needs 199999 planes x 2000 heights (about 6.4 GB)');
  % A level at 0 m would put two values at one height (it gave NaN), and
  % the heights must increase.
  expect_zorvan_error(@() run([{10, 1, 1000, 2, [0 5000; 0 0; 4 4; 70 70; 0 0], 3, [10 0 1000], [330 332 448]}, ...
                               {5000, 100, 26, 21}]), ...
                      'input 7: level heights must increase from level 1 at 0 m: level 2 lies at 0 m, not above level 1 at 0 m');
  expect_zorvan_error(@() run([args(1:5), {3, [0 500 200], [330 350 360]}, args(9:end)]), ...
                      'input 7: level heights must increase from level 1 at 0 m: level 3 lies at 200 m, not above level 2 at 500 m');
  % The same table as one vector, point after point, is the same call.
  assert(isequal(run([args(1:4), {sea(:)}, args(6:end)]), run(args)));
  % The antenna on land must stand above the ground at range 0.
  land = [0 2000; 5 5; 0.01 0.01; 15 15; 0.5 0.5];
  expect_zorvan_error(@() run([{5}, args(2:4), {land}, args(6:end)]), ...
                      'input 1 (ht): the antenna at 5 m must lie above the ground at range 0 (5 m)');
  % 1 cm above a slope of 1 in 2 at 3 MHz: the reference point 8 m away lies
  % in the hill, so no loss can be formed (it came back as 0 dB and NaN).
  hill = [0 100 2000; 0 50 50; 0.01 0.01 0.01; 15 15 15; 0 0 0];
  expect_zorvan_error(@() run([{0.01, 1, 3, 3, hill}, args(6:end)]), ...
                      ['input 1 (ht): the antenna at 0.01 m stands too close to the ground: ' ...
                       'its reference point 7.96 m away at the same height is hidden by the ground']);
  % Over the sea 1 mm is enough, and every loss is a number.
  assert(all(isfinite(run([{1e-3}, args(2:end)])(:))));

  L = run(args);
  assert(isequal(size(L), [4 5]));
  assert(all(L(:) >= 0 & L(:) <= 246));
  assert(isequal(run(args), L), 'successive calls differ');

  % Polarisation is truncated toward zero.
  pol = @(p) run([args(1), {p}, args(3:end)]);
  assert(isequal(pol(1.9), L));
  L2 = pol(2);
  assert(isequal(pol(2.5), L2));
  assert(~isequal(L2, L));

  % The ground constants enter through their absolute values.
  land = [0 2000; 5 5; 0.01 0.01; 15 15; 0.5 0.5];
  neg = land;
  neg(3:4, :) = -neg(3:4, :);
  assert(isequal(run([args(1:4), {neg}, args(6:end)]), run([args(1:4), {land}, args(6:end)])));
end

function L = one_call(a)
  L = Zorvan(a{:});
end

function call_with_outputs(n, a)
  if n == 0
    Zorvan(a{:});
  else
    out = cell(1, n);
    [out{:}] = Zorvan(a{:});
  end
end

function expect_zorvan_error(f, expected)
  % Octave puts the function name before a MEX error message.
  if expected(1) ~= '~' && exist('OCTAVE_VERSION', 'builtin')
    expected = ['Zorvan: ' expected];
  end
  expect_error(f, expected);
end
