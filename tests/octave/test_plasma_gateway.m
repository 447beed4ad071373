function test_plasma_gateway()
  % The plasma MEX function: counts, input checks, grid shape and the
  % reading of its scalar inputs.
  args = {0, 45, 90, 100, 6, 12, 0, 10, 10, 3, 5};

  % Counts first, the input count before the output count.
  expect_plasma_error(@() one_output(args{:}, 1), '11 inputs required.');
  expect_plasma_error(@() one_output(args{1:10}), '11 inputs required.');
  expect_plasma_error(@() plasma(args{:}, 1), '11 inputs required.');
  expect_plasma_error(@() plasma(args{:}), '1 output required.');
  expect_plasma_error(@() two_outputs(args{:}), '1 output required.');

  % Inputs that would index outside the tables or the profile.
  for month = [0, 13, 0.5, -1, 13.2]
    expect_plasma_error(@() one_output(args{1:4}, month, args{6:11}), 'input 5 (month) must be between 1 and 12');
  end
  expect_plasma_error(@() one_output(args{1:10}, 2002), 'input 11 (nh) must not exceed 2001');
  assert(isequal(one_output(args{1:4}, 12.9, args{6:11}), one_output(args{1:4}, 12, args{6:11})));

  % Only real, non-empty double matrices are read.
  bad = {int32(6), single(0), 1 + 2i, 'a', true};
  for k = 1:numel(bad)
    a = args;  a{1} = bad{k};
    expect_plasma_error(@() one_output(a{:}), 'input 1 must be a real double matrix');
  end
  a = args;  a{4} = [];
  expect_plasma_error(@() one_output(a{:}), 'input 4 must not be empty');
  a = args;  a{10} = NaN;
  expect_plasma_error(@() one_output(a{:}), '~input 10 must be a finite number');
  a = args;  a{11} = 3e9;
  expect_plasma_error(@() one_output(a{:}), '~input 11 must be a finite number');

  % Positions, activity and steps that are not numbers, and latitudes off the globe.
  cases = {
    1, NaN,  'input 1 (lon0) must be a finite number of degrees'
    2, -Inf, 'input 2 (lat0) must be a finite number of degrees'
    2, 91,   'input 2 (lat0) must lie between -90 and 90 degrees'
    2, -1000, 'input 2 (lat0) must lie between -90 and 90 degrees'
    3, Inf,  'input 3 (az) must be a finite number of degrees'
    4, NaN,  'input 4 (R) must be a finite number'
    8, Inf,  'input 8 (dh) must be a finite number of km'
    9, NaN,  'input 9 (dr) must be a finite number of km'
  };
  for c = 1:rows(cases)
    a = args;  a{cases{c, 1}} = cases{c, 2};
    expect_plasma_error(@() one_output(a{:}), cases{c, 3});
  end
  assert(all(isfinite(one_output(0, -90, 0, 100, 6, 12, 0, 10, 10, 2, 5)(:))));

  % A grid too large to allocate is an out-of-memory error naming its size, not a crash.
  expect_plasma_error(@() one_output(0, 45, 90, 100, 6, 12, 0, 1, 1, 2^31 - 1, 2001), ...
                      'out of memory: the grid needs 2001 x 2147483647 values (about 34377 GB)');

  % Shapes: rows are heights, columns ranges; extents below 1 are empty.
  g = one_output(args{:});
  assert(isequal(size(g), [5, 3]) && isa(g, 'double') && isreal(g));
  assert(all(isfinite(g(:))) && all(g(:) >= 0));
  assert(isequal(size(one_output(args{1:9}, 0, 5)), [5, 0]));
  assert(isequal(size(one_output(args{1:9}, -4, 5)), [5, 0]));
  assert(isequal(size(one_output(args{1:10}, 0)), [0, 3]));
  assert(isequal(size(one_output(args{1:10}, -2)), [0, 3]));

  % Of a vector or matrix input only the first element counts.
  m = args;  m{1} = [0, 99];  m{2} = [45; -30];  m{10} = [3, 7; 1, 1];
  assert(isequal(one_output(m{:}), g));

  % hour 25.7 and minute 90.2 are read as 25 and 90: universal time 26.5 h.
  a = args;  a{6} = 25.7;  a{7} = 90.2;
  b = args;  b{6} = 25;    b{7} = 90;
  c = args;  c{6} = 26;    c{7} = 30;
  ga = one_output(a{:});
  assert(isequal(ga, one_output(b{:})) && isequal(ga, one_output(c{:})));
  assert(~isequal(ga, g));

  % 10 km rows from the ground: the E peak is row 12.
  g = plasma(0, 45, 90, 100, 6, 12, 0, 10, 10, 1, 30);
  assert(g(1) < 1e-3 && g(12) > 2 && g(12) > g(10));

  % Single-precision overshoots near the subsolar point and a dip pole stay finite.
  d = acos(0.9999999) / 0.017453292519943295;
  assert(all(isfinite(plasma(-d, -1.97124648, 90, 100, 3, 12, 0, 10, 10, 1, 5))));
  assert(all(isfinite(plasma(136.131226 - d, -66.359024, 90, 100, 3, 12, 0, 10, 10, 1, 5))));

  assert(~isempty(strfind(evalc('help plasma'), 'plasma(lon0, lat0, az, R, month')));
end

function expect_plasma_error(f, expected)
  % Octave puts the function name before a MEX error message.
  if expected(1) ~= '~'
    expected = ['plasma: ' expected];
  end
  expect_error(f, expected);
end

function g = one_output(varargin)
  g = plasma(varargin{:});
end

function two_outputs(varargin)
  [a, b] = plasma(varargin{:});
end
