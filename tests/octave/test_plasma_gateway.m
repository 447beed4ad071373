function test_plasma_gateway()
  % The plasma MEX function: counts, input checks, grid shape and the
  % reading of its scalar inputs.
  args = {0, 45, 90, 100, 6, 12, 0, 10, 10, 3, 5};

  % Counts first, the input count before the output count.
  expect_plasma_error(@() one_output(args{:}, struct(), 1), '11 or 12 inputs required.');
  expect_plasma_error(@() one_output(args{1:10}), '11 or 12 inputs required.');
  expect_plasma_error(@() plasma(args{:}, struct(), 1), '11 or 12 inputs required.');
  expect_plasma_error(@() plasma(args{:}, struct()), '1 output required.');
  expect_plasma_error(@() plasma(args{:}), '1 output required.');
  expect_plasma_error(@() two_outputs(args{:}), '1 output required.');

  % Inputs outside the tables, the profile or the day, and fractions of a
  % whole number: errors naming the input, never a truncation.
  ranges = {
    5, [0, 13, 0.5, -1, 12.9, 13.2], 'input 5 (month) must be a whole number from 1 to 12'
    6, [-1, 24, 25, 12.5, 25.7],     'input 6 (hour) must be a whole number from 0 to 23'
    7, [-1, 60, 90.2, 0.5],          'input 7 (minute) must be a whole number from 0 to 59'
    4, [-0.1, -126, 200.5, 1e6],     'input 4 (R) must be a sunspot number from 0 to 200'
    8, [0, -2],                      'input 8 (dh) must be a positive finite number of km'
    9, [-10, -1e-300],               'input 9 (dr) must not be negative'
  };
  for c = 1:rows(ranges)
    for v = ranges{c, 2}
      a = args;  a{ranges{c, 1}} = v;
      expect_plasma_error(@() one_output(a{:}), ranges{c, 3});
    end
  end
  expect_plasma_error(@() one_output(args{1:10}, 2002), 'input 11 (nh) must not exceed 2001');
  % Steps with a size limit from the physics: the grid's top row at most
  % 10000 km up, the path at most once around the Earth.
  expect_plasma_error(@() one_output(args{1:7}, 1e300, args{9:11}), ...
                      'input 8 (dh): the top row, (nh - 1) * dh = 4e+300 km, must not lie above 10000 km');
  expect_plasma_error(@() one_output(args{1:7}, 5.1, 10, 3, 1962), ...
                      'input 8 (dh): the top row, (nh - 1) * dh = 10001.1 km, must not lie above 10000 km');
  expect_plasma_error(@() one_output(args{1:8}, 1e300, 3, 5), ...
                      'input 9 (dr): the path, (nr - 1) * dr = 2e+300 km, must not exceed 40074 km, once around the Earth');
  % The largest accepted values, and one row or one column with any step.
  for a = {{args{1:3}, 200, 12, 23, 59, 5, 10, 3, 2001}, {args{1:7}, 1e300, 10, 3, 1}, ...
           {args{1:8}, 1e300, 1, 5}, {args{1:8}, 40074 / 2, 3, 5}, {args{1:3}, 0, 1, 0, 0, 10, 0, 3, 5}}
    g = one_output(a{1}{:});
    assert(all(isfinite(g(:))) && all(g(:) >= 0));
  end

  % A longitude is an angle: 1e39 degrees (an infinity in single precision)
  % is reduced exactly, as are 720 and -1e300; a bearing of -90 is due west.
  for lon = [1e39, 352; 750, 30; -1e300, 0]'  % exact remainders of 360
    g = one_output(lon(1), args{2:end});
    assert(all(isfinite(g(:))));
    assert(isequal(g, one_output(lon(2), args{2:end})));
  end
  assert(isequal(one_output(args{1:2}, -90, args{4:end}), one_output(args{1:2}, 270, args{4:end})));
  assert(isequal(one_output(args{1:2}, 450, args{4:end}), one_output(args{1:2}, 90, args{4:end})));

  % Near a pole the path keeps its meridian: 1000 km south of 89.99 N down
  % meridian 0 is the point 1000 km north of 72.02 N up it (not a point on
  % meridian 90).
  d = 1000 / 6378.134765625 * 180 / pi;
  south = one_output(0, 89.99, 180, 80, 3, 12, 0, 2, 10, 101, 401);
  north = one_output(0, 89.99 - 2 * d, 0, 80, 3, 12, 0, 2, 10, 101, 401);
  assert(max(abs(south(:, 101) - north(:, 101))) < 1e-3);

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
  expect_plasma_error(@() one_output(0, 45, 90, 100, 6, 12, 0, 1, 0, 2^31 - 1, 2001), ...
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

  % 10 km rows from the ground: the E peak is row 12.
  g = plasma(0, 45, 90, 100, 6, 12, 0, 10, 10, 1, 30);
  assert(g(1) < 1e-3 && g(12) > 2 && g(12) > g(10));

  % Single-precision overshoots near the subsolar point and a dip pole stay finite.
  d = acos(0.9999999) / 0.017453292519943295;
  assert(all(isfinite(plasma(-d, -1.97124648, 90, 100, 3, 12, 0, 10, 10, 1, 5))));
  assert(all(isfinite(plasma(136.131226 - d, -66.359024, 90, 100, 3, 12, 0, 10, 10, 1, 5))));

  % The options: none, or the defaults named, give today's grid to the bit;
  % each other choice changes it; unknown fields and values are errors.
  a = {0, 45, 90, 100, 6, 18, 0, 10, 10, 3, 50};
  g = one_output(a{:});
  assert(isequal(g, one_output(a{:}, struct())));
  assert(isequal(g, one_output(a{:}, struct('foF2_maps', 'ursi', 'field', 'dipole', 'profile', 'text'))));
  others = {struct('foF2_maps', 'ccir'), struct('field', 'igrf', 'year', 2010.5), ...
            struct('foF2_maps', 'ccir', 'field', 'igrf', 'year', 1965), struct('profile', 'consistent')};
  for k = 1:numel(others)
    o = one_output(a{:}, others{k});
    assert(all(isfinite(o(:))) && ~isequal(o, g) && max(abs(o(:) - g(:))) < 3);
  end
  cases = {
    5,                                  'opts must be a 1 x 1 struct of options'
    struct('fof2', 'ccir'),             'opts has an unknown field ''fof2'' (known: foF2_maps, field, year, profile)'
    struct('foF2_maps', 'itu'),         'opts.foF2_maps must be ''ursi'' or ''ccir'''
    struct('foF2_maps', 1),             'opts.foF2_maps must be a character string'
    struct('field', 'igrf'),            'opts.field ''igrf'' needs opts.year, a decimal year from 1900 to 2030'
    struct('field', 'igrf', 'year', 2031), 'opts.year must be a decimal year from 1900 to 2030'
    struct('field', 'igrf', 'year', NaN),  'opts.year must be a decimal year from 1900 to 2030'
    struct('field', 'igrf', 'year', [2000 2001]), 'opts.year must be a single number'
    struct('year', 2000),               'opts.year is used only with opts.field ''igrf'''
    struct('field', 'ellipsoid'),       'opts.field must be ''dipole'' or ''igrf'''
    struct('profile', 'chapman'),       'opts.profile must be ''text'' or ''consistent'''
  };
  for c = 1:rows(cases)
    expect_plasma_error(@() one_output(a{:}, cases{c, 1}), cases{c, 2});
  end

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
