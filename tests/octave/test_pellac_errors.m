function test_pellac_errors()
  % Pellac's argument checks: counts first with the exact messages, then each
  % input with a message naming it and its limit.
  dh = 2; dr = 10; nr = 8; nh = 12;
  g = 5 * ones(nh, nr);
  args = {0, 15, 10, dh, dr, nr, nh, g};

  expect_pellac_error(@() call(args(1:7), 6), '8 inputs required.');
  expect_pellac_error(@() call(args, 1), '6 outputs required.');
  expect_pellac_error(@() call(args(1:7), 1), '8 inputs required.');
  expect_pellac_error(@() call([args, {1}], 6), '8 inputs required.');

  cases = {
    % input, value, expected message
    1, single(0),      'input 1 must be a real double matrix'
    2, 15 + 1i,        'input 2 must be a real double matrix'
    3, int32(10),      'input 3 must be a real double matrix'
    1, 'a',            'input 1 must be a real double matrix'
    2, [],             'input 2 must not be empty'
    1, NaN,            'input 1 (hs) must be a finite number of km'
    1, -Inf,           'input 1 (hs) must be a finite number of km'
    2, Inf,            'input 2 (elev) must be a finite number of degrees'
    2, NaN,            'input 2 (elev) must be a finite number of degrees'
    4, 0,              'input 4 (dh) must be a positive finite number of km'
    4, -2,             'input 4 (dh) must be a positive finite number of km'
    4, NaN,            'input 4 (dh) must be a positive finite number of km'
    5, Inf,            'input 5 (dr) must be a positive finite number of km'
    5, -Inf,           'input 5 (dr) must be a positive finite number of km'
    6, 3.9,            'input 6 (nr) must be at least 4'
    6, -1e9,           'input 6 (nr) must be at least 4'
    7, 5,              'input 7 (nh) must be at least 6'
    6, NaN,            'input 6 must be a finite number within the 32-bit integer range'
    7, Inf,            'input 7 must be a finite number within the 32-bit integer range'
    7, 2^31,           'input 7 must be a finite number within the 32-bit integer range'
    8, g(1:end - 1),   'input 8 must hold at least nh*nr values'
    8, single(g),      'input 8 must be a real double matrix'
    8, sparse(g),      'input 8 must be a real double matrix'
    8, complex(g, 0),  'input 8 must be a real double matrix'
    % Ranges from the physics: the ground, the grid's top and edge, the
    % frequencies a ray can describe.
    1, -100,           'input 1 (hs) must be a finite start height from 0 up to below the grid top (nh - 2) * dh - 10 = 10 km'
    1, 10,             'input 1 (hs) must be a finite start height from 0 up to below the grid top (nh - 2) * dh - 10 = 10 km'
    1, 1e300,          'input 1 (hs) must be a finite start height from 0 up to below the grid top (nh - 2) * dh - 10 = 10 km'
    3, 0.5,            'input 3 (f) must be 0 or have a magnitude from 1 to 1000000 MHz (a negative f traces the ray without phase path and loss)'
    3, -1e-300,        'input 3 (f) must be 0 or have a magnitude from 1 to 1000000 MHz (a negative f traces the ray without phase path and loss)'
    3, 1e300,          'input 3 (f) must be 0 or have a magnitude from 1 to 1000000 MHz (a negative f traces the ray without phase path and loss)'
    3, Inf,            'input 3 (f) must be a finite number of MHz'
    3, NaN,            'input 3 (f) must be a finite number of MHz'
    4, 1e-300,         'input 4 (dh) must be at least 0.001 km'
    5, 1e-300,         'input 5 (dr) must be at least 0.001 km'
    4, 1,              'inputs 4 (dh) and 7 (nh): the grid top (nh - 2) * dh - 10 = 0 km must lie above the ground and at most 63781.35 km (ten Earth radii)'
    4, 1e300,          'inputs 4 (dh) and 7 (nh): the grid top (nh - 2) * dh - 10 = 1e+301 km must lie above the ground and at most 63781.35 km (ten Earth radii)'
    5, 1e9,            'inputs 5 (dr) and 6 (nr): the grid''s far edge (nr - 1) * dr = 7000000000 km must be at most the Earth''s circumference, 40075.00412 km'
    % A matrix must be nh x nr; the transposed grid would be read in the wrong order.
    8, g',             'input 8 (grid) is a 8 x 12 matrix, not nh x nr = 12 x 8 (heights x ranges); a vector of at least nh*nr values is read column-major'
    8, g(1:11, :),     'input 8 (grid) is a 11 x 8 matrix, not nh x nr = 12 x 8 (heights x ranges); a vector of at least nh*nr values is read column-major'
  };
  for c = 1:rows(cases)
    a = args;
    a{cases{c, 1}} = cases{c, 2};
    expect_pellac_error(@() call(a, 6), cases{c, 3});
  end

  % nh * nr beyond any array, and beyond 32 bits: the grid is too short.
  big = 2^31 - 1;
  expect_pellac_error(@() call({0, 15, 10, dh, dr, big, big, g(:)}, 6), 'input 8 must hold at least nh*nr values');
  expect_pellac_error(@() call({0, 15, 10, dh, dr, 65536, 65536, g(:)}, 6), 'input 8 must hold at least nh*nr values');

  % An elevation is an angle: any finite one is traced.
  out = cell(1, 6);
  a = args;
  a{2} = 1e300;
  [out{:}] = Pellac(a{:});
  assert(out{1} >= 1 && all(isfinite(out{6})));

  % The smallest grid the stencil allows is traced, read as a vector; so is
  % a grid 10 km tall whose far edge is the Earth's circumference.
  [out{:}] = Pellac(0, 15, 10, 5, dr, 4, 6, g(1:24));
  assert(out{1} >= 1);
  [out{:}] = Pellac(0, 15, 10, 1.25, 40075 / 7, nr, nh, g);
  assert(out{1} >= 1);

  assert(~isempty(strfind(evalc('help Pellac'), 'Pellac(hs, elev, f, dh, dr, nr, nh, grid)')));
end

function call(a, nout)
  out = cell(1, nout);
  [out{:}] = Pellac(a{:});
end

function expect_pellac_error(f, expected)
  % Octave puts the function name before a MEX error message.
  expect_error(f, ['Pellac: ' expected]);
end
