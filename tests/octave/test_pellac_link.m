function test_pellac_link()
  % pellac_link: the modes land at D, their form, the MUF and the bad inputs.
  dh = 2; dr = 10; nr = 200; nh = 300;
  g = daytime_grid(dh, nr, nh);
  D = 1500;
  opts = struct('hops', [1 2], 'threads', 4);
  [modes, muf] = pellac_link(0, D, [8 12 20 30], dh, dr, g, opts);
  assert(numel(modes) >= 2 && isequal(size(muf), [2 1]));
  for m = modes
    % A high ray next to penetration lands within the integration's noise.
    assert(abs(m.range(end) - D) <= 1e-3 || (strcmp(m.ray, 'high') && abs(m.range(end) - D) <= 1));
    assert(m.height(end) == 0);
    assert(any(m.hops == [1 2]) && any(m.frequency == [8 12 20 30]));
    assert(any(strcmp(m.ray, {'low', 'high'})));
    assert(m.group > D && m.apex > 90 && m.elevation > 0 && m.elevation < 90);
  end
  % Frequencies in the order listed, then hop counts.
  key = [modes.frequency] * 100 + [modes.hops];
  assert(issorted(key));
  % 30 MHz passes through the layers: each MUF lies between the listed
  % frequencies around it.
  assert(~any([modes.frequency] == 30));
  for k = 1:2
    n = opts.hops(k);
    top = max([modes([modes.hops] == n).frequency]);
    assert(muf(k) >= top && muf(k) < min([8 12 20 30]([8 12 20 30] > top)));
  end

  % Beside each MUF the ray there: the overall one is its layer's, and each
  % layer's ray exists where its MUF does and runs longer than D.
  [~, ~, mufs] = pellac_link(0, D, [8 12 20 30], dh, dr, g, opts);
  assert(isequal([mufs.muf]', muf));
  for k = 1:numel(mufs)
    h = mufs(k);
    own = ['muf_' lower(h.layer)];
    assert(h.(own) == h.muf && h.([own '_elevation']) == h.elevation && h.([own '_group']) == h.group);
    for layer = {'muf_e', 'muf_f'}
      v = layer{1};
      assert(isnan(h.(v)) == isnan(h.([v '_elevation'])) && isnan(h.(v)) == isnan(h.([v '_group'])));
      assert(isnan(h.(v)) || (h.([v '_group']) > D && h.([v '_elevation']) > 0));
      assert(islogical(h.([v '_lower_bound'])));
    end
  end

  % The same modes on one thread, without points; one output skips the MUF.
  lean = pellac_link(0, D, [8 12 20 30], dh, dr, g, struct('hops', [1 2], 'threads', 1, 'points', false));
  assert(isequal([lean.elevation], [modes.elevation]) && isequal([lean.group], [modes.group]));
  assert(all(arrayfun(@(m) isempty(m.range), lean)));

  expect_error(@() pellac_link(0, D, 10, dh, dr), '~6 or 7 inputs required.');
  expect_error(@() pellac_link(0, 0, 10, dh, dr, g), '~D must be a finite ground range above 0');
  expect_error(@() pellac_link(0, 3000, 10, dh, dr, g), '~at most the grid''s (nr - 1) * dr = 1990 km');
  expect_error(@() pellac_link(0, D, 10, dh, dr, g, struct('hops', [])), '~opts.hops must not be empty');
  expect_error(@() pellac_link(0, D, 10, dh, dr, g, struct('hops', 11)), '~opts.hops must hold whole numbers from 1 to 10');
  expect_error(@() pellac_link(0, D, 10, dh, dr, g, struct('hops', 3, 'max_hops', 2)), '~opts.max_hops (2)');
  expect_error(@() pellac_link(0, D, 10, dh, dr, g, struct('elevations', [20 10])), '~opts.elevations must be increasing');
  expect_error(@() pellac_link(2, D, [8 10 12], dh, dr, g, struct('elevations', -30:0.5:60)), ...
               'pellac_link: opts.elevations holds -30 degrees, a launch toward the ground from hs = 2 km: the scan takes elevations from 0 to 90 degrees');
  expect_error(@() pellac_link(0, D, 10, dh, dr, g, struct('tolerance', -1)), '~opts.tolerance');
  expect_error(@() pellac_link(0, D, 10, dh, dr, g, struct('elevation', 1)), "~unknown field 'elevation'");
  expect_error(@() pellac_link(0, D, -3, dh, dr, g), '~f must hold finite frequencies from 1 to 1000000 MHz');
  expect_error(@() pellac_link(0, D, 10, dh, 1e9, g), '~the grid''s far edge (nr - 1) * dr = 1.99e+11 km must be at most');
  expect_error(@() pellac_link(0, [1 2], 10, dh, dr, g), '~input 2 (D) must be a single number');
end
