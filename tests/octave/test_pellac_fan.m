function test_pellac_fan()
  % pellac_fan: the prescribed stepping is Pellac's, the thread count does
  % not change a bit, the output's form, the options and the bad inputs.
  dh = 2; dr = 10; nr = 200; nh = 300;
  g = daytime_grid(dh, nr, nh);

  % Prescribed rays equal Pellac's outputs 2 to 6 bit for bit.
  f = [10 4 10 12 9 6 10 3 25];
  for hs = [0 3]
    elev = [1 5 15 30 45 60 -10 * (hs > 0) 89 12.5];  % downward only from aloft
    rays = pellac_fan(hs, elev, f, dh, dr, g, struct('mode', 'prescribed', 'threads', 3));
    assert(isequal(size(rays), [1 numel(elev)]));
    for i = 1:numel(elev)
      [k, gp, pp, L, x, h] = Pellac(hs, elev(i), f(i), dh, dr, nr, nh, g);
      r = rays(i);
      assert(isequal({r.group, r.phase, r.loss, r.range, r.height}, {gp, pp, L, x, h}), ...
             'ray %d (hs %g) differs from Pellac', i, hs);
      ground = find(h(2:end) == 0) + 1;
      assert(isequal(size(r.hops), [numel(ground) 6]));
      assert(isequal(r.hops(:, 1:4), [x(ground) gp(ground) pp(ground) L(ground)]));
      assert(any(strcmp(r.ending, {'top', 'edge', 'hops'})));
      assert(r.elevation == elev(i) && r.frequency == f(i));
    end
  end

  % The precise default: same bits on 1 and 8 threads; a scalar frequency.
  e = 1:2.5:80;
  one = pellac_fan(0, e, 10, dh, dr, g, struct('threads', 1));
  eight = pellac_fan(0, e, 10, dh, dr, g, struct('threads', 8));
  assert(isequal(one, eight));
  assert(all([one.frequency] == 10) && isequal([one.elevation], e));

  % Hops only, and a hop limit.
  few = pellac_fan(0, 25, [6 7], dh, dr, g, struct('max_hops', 2, 'points', false));
  assert(numel(few) == 2 && isempty(few(1).group) && isempty(few(1).height));
  assert(size(few(1).hops, 1) == 2 && strcmp(few(1).ending, 'hops'));
  full = pellac_fan(0, 25, 6, dh, dr, g);
  assert(isequal(full.hops(1:2, :), few(1).hops));

  % Bad inputs name the input and its limit.
  expect_error(@() pellac_fan(0, 10, 10, dh, dr), '~6 or 7 inputs required.');
  expect_error(@() two_outputs(@pellac_fan, 0, 10, 10, dh, dr, g), '~at most 1 output allowed.');
  expect_error(@() pellac_fan(NaN, 10, 10, dh, dr, g), '~hs must be a finite start height');
  expect_error(@() pellac_fan(-1, 10, 10, dh, dr, g), '~hs must be');
  expect_error(@() pellac_fan(0, 91, 10, dh, dr, g), '~elev must hold finite elevations from -90 to 90');
  expect_error(@() pellac_fan(0, [-20 20], 10, dh, dr, g), ...
               'pellac_fan: elev holds -20 degrees, a launch into the ground from hs = 0 km: from the ground, elevations must be at least 0 degrees');
  % From aloft a downward ray reflects at the ground first.
  r = pellac_fan(3, -20, 10, dh, dr, g, struct('max_hops', 1));
  assert(r.hops(1, 1) > 0 && r.hops(1, 4) > 0 && isfinite(r.hops(1, 4)));
  expect_error(@() pellac_fan(0, 10, 0, dh, dr, g), '~f must hold finite frequencies from 1 to 1000000 MHz');
  expect_error(@() pellac_fan(0, 10, [5 NaN], dh, dr, g), '~f must hold');
  expect_error(@() pellac_fan(0, [1 2 3], [5 6], dh, dr, g), '~elev and f must have equal lengths');
  expect_error(@() pellac_fan(0, 10, 10, 0, dr, g), '~input 4 (dh) must be a positive');
  % Steps and extents within the physics: a grid with no height above the
  % ground is blamed, not hs; a billion-km range step is refused.
  expect_error(@() pellac_fan(0, 10, 10, 2, dr, ones(6, 4)), ...
               'pellac_fan: dh and the grid''s rows (nh = 6): the grid top (nh - 2) * dh - 10 = -2 km must lie above the ground and at most 63781.35 km (ten Earth radii)');
  expect_error(@() pellac_fan(0, 10, 10, dh, 1e9, g), ...
               'pellac_fan: dr and the grid''s columns (nr = 200): the grid''s far edge (nr - 1) * dr = 1.99e+11 km must be at most the Earth''s circumference, 40075.00412 km');
  expect_error(@() pellac_fan(0, 10, 10, 1e-300, dr, g), 'pellac_fan: input 4 (dh) must be at least 0.001 km');
  expect_error(@() pellac_fan(0, 10, 1e-300, dh, dr, g), 'pellac_fan: f must hold finite frequencies from 1 to 1000000 MHz');
  expect_error(@() pellac_fan(0, 10, 10, dh, -1, g), '~input 5 (dr) must be a positive');
  expect_error(@() pellac_fan(0, 10, 10, dh, dr, g(1:5, :)), '~input 6 (grid) must be at least 6 x 4');
  expect_error(@() pellac_fan(0, 10, 10, dh, dr, g(:, 1:3)), '~at least 6 x 4');
  expect_error(@() pellac_fan(0, 10, 10, dh, dr, cat(3, g, g)), 'pellac_fan: input 6 (grid) must be a matrix');
  bad = g; bad(7, 7) = Inf;
  expect_error(@() pellac_fan(0, 10, 10, dh, dr, bad), '~grid) must hold finite');
  expect_error(@() pellac_fan(0, 10, 10, dh, dr, g, struct('colour', 1)), "~unknown field 'colour'");
  expect_error(@() pellac_fan(0, 10, 10, dh, dr, g, struct('mode', 'fast')), '~opts.mode must be');
  expect_error(@() pellac_fan(0, 10, 10, dh, dr, g, struct('max_hops', 11)), '~opts.max_hops must be a whole number from 1 to 10');
  expect_error(@() pellac_fan(0, 10, 10, dh, dr, g, struct('threads', 0)), '~opts.threads');
  expect_error(@() pellac_fan(0, 10, 10, dh, dr, g, 5), '~opts must be a 1 x 1 struct');
end

function two_outputs(fn, varargin)
  [a, b] = fn(varargin{:});
end
