function test_pellac_link_3d()
  % pellac_link_3d at its boundary: modes that pellac_3d lands on the
  % receiver, the MUFs of both waves, results independent of the thread
  % count, and bad input refused with its name.
  v = plasma_volume(40:1:56, -2:1:26, 0:4:500, 6, 12, 0, 100);
  tx = [45 2]; rx = [50 20];
  [modes, mufs] = pellac_link_3d(tx, rx, 9, v, struct('hops', 1:2, 'threads', 3));
  assert(numel(modes) >= 6);
  assert(all(ismember({modes.wave}, {'O', 'X'})) && any(strcmp({modes.wave}, 'X')));
  for m = modes
    % The launch traced on its own lands where the mode says.
    r = pellac_3d(tx, m.elevation, m.bearing, m.frequency, v, ...
                  struct('wave', m.wave, 'max_hops', m.hops, 'points', false, 'spreading', false));
    assert(rows(r.hops) == m.hops);
    assert(r.hops(end, [6 12]), [m.group m.absorption], 1e-9);
    assert(abs(r.hops(end, 1:2) - rx) < 1e-5 + m.miss / 70);  % 1 degree is at least 70 km here
    assert(numel(m.lat) == numel(m.height) && numel(m.lat) > 10);
  end
  % Within the tolerance, but for a ray next to a layer's penetration.
  assert(all([modes.miss] < 1) && sum([modes.miss] > 1e-3) <= 2);
  assert({mufs.wave}, {'O', 'O', 'X', 'X'});
  assert([mufs.hops], [1 2 1 2]);
  % The X wave's MUF above the O wave's, each at least its layer's.
  assert([mufs(3:4).muf] > [mufs(1:2).muf]);
  assert([mufs.muf] == max([mufs.muf_e; mufs.muf_f]));
  assert(~any([mufs.lower_bound]));
  % The ray of each layer's MUF, that of the overall MUF among them.
  for k = 1:numel(mufs)
    m = mufs(k);
    layer = lower(m.layer);
    assert([m.elevation m.bearing m.group], [m.(['muf_' layer '_elevation']) m.(['muf_' layer '_bearing']) ...
                                             m.(['muf_' layer '_group'])]);
    assert(isnan(m.muf_e) == isnan(m.muf_e_elevation) && islogical(m.muf_f_lower_bound));
  end

  one = pellac_link_3d(tx, rx, 9, v, struct('hops', 1:2, 'threads', 1));
  assert(isequaln(one, modes));
  % One wave and hop count alone: the same modes, without points.
  x = pellac_link_3d(tx, rx, 9, v, struct('hops', 1, 'wave', 'X', 'points', false));
  same = modes(strcmp({modes.wave}, 'X') & [modes.hops] == 1);
  assert([x.elevation; x.bearing], [same.elevation; same.bearing]);
  assert(isempty(x(1).lat));

  bad = {
    {[45], rx, 9, v}, 'input 1 (tx) must be [latitude longitude] or [latitude longitude height] in degrees and km'
    {tx, [50 20 0], 9, v}, 'input 2 (rx) must be [latitude longitude] in degrees'
    {tx, [70 20], 9, v}, 'rx must lie within the volume''s latitudes and longitudes'
    {tx, tx, 9, v}, 'tx and rx must lie at least 1 km apart'
    {[45 2 600], rx, 9, v}, 'tx height must lie from 0 up to below the volume''s top, 500.000000 km'
    {tx, rx, 0.5, v}, 'f must hold finite frequencies from 1 to 1000000 MHz'
    {tx, rx, [], v}, 'f must not be empty'
    {tx, rx, 9, rmfield(v, 'fp')}, 'input 4 (v) must be a volume of plasma_volume: it has no field fp'
    {tx, rx, 9, v, struct('wave', 'Z')}, 'opts.wave must be ''O'', ''X'', ''both'' or ''none'', not ''Z'''
    {tx, rx, 9, v, struct('hops', 0)}, 'opts.hops must hold whole numbers from 1 to 10'
    {tx, rx, 9, v, struct('tolerance', 0)}, 'opts.tolerance must be a finite number of km, at least 1e-6'
    {tx, rx, 9, v, struct('colour', 1)}, 'opts has an unknown field ''colour'' (known: wave, hops, tolerance, points, point_spacing, threads)'
    {tx, rx, 9}, '4 or 5 inputs required.'
  };
  for c = 1:rows(bad)
    a = bad{c, 1};
    expect_error(@() pellac_link_3d(a{:}), ['pellac_link_3d: ' bad{c, 2}]);
  end
end
