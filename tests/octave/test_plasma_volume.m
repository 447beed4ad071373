function test_plasma_volume()
  % plasma_volume: each column is plasma's profile at that point, the axes
  % and the field come back in their shapes, and bad input is refused with
  % the messages of the other functions.
  lat = 40:2:46;  lon = 350:5:365;  h = 0:3:600;
  v = plasma_volume(lat, lon, h, 6, 12, 30, 80);
  assert(size(v.fp), [4, 4, numel(h)]);
  assert(size(v.b_down), [4, 4, numel(h)]);
  % plasma's column 1 lies near its start point (its path geometry holds
  % the cosine of the longitude step below 1: 0.026 degrees east), row k at
  % (k - 1) dh; above the D region the maps change by less than 5e-4 there,
  % against several per cent between the volume's columns.
  e = h >= 90;
  for i = [1, 3]
    for j = [2, 4]
      g = plasma(lon(j), lat(i), 0, 80, 6, 12, 30, 3, 1, 4, numel(h));
      x = squeeze(v.fp(i, j, :));
      assert(max(abs(x(e) - g(e, 1)) ./ g(e, 1)) < 1e-3);
    end
  end
  spread = squeeze(max(max(v.fp, [], 1), [], 2) ./ min(min(v.fp, [], 1), [], 2));
  assert(max(spread(e)) > 1.02);
  % The northern field points down, weakening with height as 1/r^3 near enough.
  assert(all(v.b_down(:) > 0));
  b = sqrt(v.b_north .^ 2 + v.b_east .^ 2 + v.b_down .^ 2);
  ratio = b(:, :, end) ./ b(:, :, 1);
  assert(max(abs(ratio(:) - (6378.135 / 6978.135) ^ 3)) < 0.02);  % the dipole sits 490 km off centre
  assert(v.nu(1) > v.nu(end));

  % The options of plasma, and the collision profile of one's own.
  w = plasma_volume(lat, lon, h, 6, 12, 30, 80, struct('field', 'igrf', 'year', 2020, 'profile', 'consistent', ...
                                                      'collisions', [1e5 90 0.1 0 140 0]));
  assert(abs(w.nu(31) - 1e5) < 1e-6);
  assert(w.collisions, [1e5 90 0.1 0 140 0]);

  args = {lat, lon, h, 6, 12, 30, 80};
  bad = {
    1, [-92 -90 -88 -86], 'input 1 (lat) must lie between -90 and 90 degrees'
    1, [1 2 3], 'input 1 (lat) must hold at least 4 values'
    1, [1 2 4 5], 'input 1 (lat) must increase in equal steps'
    1, [4 3 2 1], 'input 1 (lat) must increase'
    2, [0 NaN 2 3], 'input 2 (lon) must hold finite values'
    2, 0:120:360, 'input 2 (lon) must span less than 360 degrees'
    3, [-3 0 3 6], 'input 3 (heights) must lie from 0 to 10000 km'
    3, 0:0.1:300, 'input 3 (heights) must hold at most 2001 heights'
    4, 13, 'input 4 (month) must be a whole number from 1 to 12'
    6, 0.5, 'input 6 (minute) must be a whole number from 0 to 59'
    7, 201, 'input 7 (ssn) must be a sunspot number from 0 to 200'
  };
  for c = 1:rows(bad)
    a = args;  a{bad{c, 1}} = bad{c, 2};
    expect_error(@() plasma_volume(a{:}), ['plasma_volume: ' bad{c, 3}]);
  end
  expect_error(@() plasma_volume(args{1:6}), 'plasma_volume: 7 or 8 inputs required.');
  expect_error(@() plasma_volume(args{:}, struct('year', 2020)), ...
               'plasma_volume: opts.year is used only with opts.field ''igrf''');
  expect_error(@() plasma_volume(args{:}, struct('collisions', [1 2 3])), ...
               'plasma_volume: opts.collisions must be [nu1 h1 a1 nu2 h2 a2], finite, with nu1, a1, nu2 and a2 not negative');
  expect_error(@() plasma_volume(args{:}, struct('colisions', 1)), '~unknown field ''colisions''');
  % Too large for any machine: refused before anything is taken.
  expect_error(@() plasma_volume(-90:1e-4:90, 0:1e-2:359, 0:1:2000, 6, 12, 0, 80), ...
               '~out of memory: the volume needs 1800001 x 35901 x 2001 points (about');
end
