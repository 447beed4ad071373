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
  };
  for c = 1:rows(bad)
    a = args;
    a{bad{c, 1}{1}} = bad{c, 1}{2};
    expect_zorvan_error(@() run(a), bad{c, 2});
  end
  a = args;
  a{9} = 1e9;
  a{12} = 100;  % ten million planes of 100 heights
  expect_zorvan_error(@() run(a), 'out of memory: the march needs 9999999 planes x 100 heights (about 16 GB)');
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
  assert(isequal(pol(0.9), pol(0)));
  assert(~isequal(pol(0), L2));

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
