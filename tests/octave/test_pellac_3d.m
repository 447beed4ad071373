function test_pellac_3d()
  % pellac_3d at its boundary: the outputs of a fan, results independent of
  % the thread count, the options, and bad input refused with its name.
  v = plasma_volume(35:1:55, -5:1:25, 0:4:500, 6, 12, 0, 100);
  rays = pellac_3d([45 10], [10 20 30], [0 90 180], 9, v, struct('threads', 1, 'max_hops', 2));
  assert(size(rays), [1 3]);
  for r = rays
    assert(columns(r.hops) == 15 && rows(r.hops) >= 1);
    assert(numel(r.lat) == numel(r.group) && numel(r.lat) > 10);
    assert(all(diff(r.group) > 0));
    assert(any(strcmp(r.ending, {'hops', 'volume', 'top'})));
  end
  % Each landing lies on its bearing's side of the origin.
  assert(rays(1).hops(1, 1) > 45 && rays(3).hops(1, 1) < 45 && rays(2).hops(1, 2) > 10);
  again = pellac_3d([45 10], [10 20 30], [0 90 180], 9, v, struct('threads', 3, 'max_hops', 2));
  assert(isequaln(rays, again));

  % Without the field no polarisation; without points empty columns.
  n = pellac_3d([45 10 0], 20, 45, [7 9], v, struct('wave', 'none', 'points', false, 'spreading', false));
  assert(all(isnan(n(1).hops(:, 13:15))(:)));
  assert(isempty(n(2).lat) && rows(n(2).hops) >= 1);
  x = pellac_3d([45 10], 20, 45, 9, v, struct('wave', 'X', 'point_spacing', 0));
  assert(numel(x.lat) == x.steps + 1);  % the start, then every step (a contact in place of its step)

  bad = {
    {[45], 20, 0, 9, v}, 'input 1 (origin) must be [latitude longitude] or [latitude longitude height] in degrees and km'
    {[70 10], 20, 0, 9, v}, 'origin must lie within the volume''s latitudes and longitudes'
    {[45 10], -5, 0, 9, v}, 'elevation holds a launch into the ground: from the ground, elevations must be at least 0'
    {[45 10], [1 2], [1 2 3], 9, v}, 'elevation, bearing and f must have equal lengths or length 1'
    {[45 10], 20, 0, 0.5, v}, 'f must hold finite frequencies from 1 to 1000000 MHz'
    {[90 5], 20, 0, 9, plasma_volume(80:2:90, 0:10:40, 0:20:400, 6, 12, 0, 100)}, 'origin must have a latitude from -89.9 to 89.9 degrees: rays end within 0.1 degrees of a pole'
    {[45 10], 20, 0, 9, setfield(v, 'b_north', 'abc')}, 'v.b_north must be a real double array'
    {[45 10], 20, 0, 9, 3}, 'input 5 (v) must be a volume of plasma_volume (a 1 x 1 struct)'
    {[45 10], 20, 0, 9, rmfield(v, 'b_east')}, 'input 5 (v) must be a volume of plasma_volume: it has no field b_east'
    {[45 10], 20, 0, 9, setfield(v, 'fp', v.fp(1:end - 1))}, 'v.fp must hold 82026 values (lat x lon x height), not 82025'
    {[45 10], 20, 0, 9, setfield(v, 'lat', [1 2 4 5])}, 'v.lat must increase in equal steps'
    {[45 10], 20, 0, 9, setfield(v, 'fp', -v.fp)}, 'v.fp must hold finite plasma frequencies of at least 0 MHz'
    {[45 10], 20, 0, 9, v, struct('wave', 'Z')}, 'opts.wave must be ''O'', ''X'' or ''none'', not ''Z'''
    {[45 10], 20, 0, 9, v, struct('max_hops', 11)}, 'opts.max_hops must be a whole number from 1 to 10'
    {[45 10], 20, 0, 9, v, struct('tolerance', 0)}, 'opts.tolerance must lie from 0.001 to 1e6'
    {[45 10], 20, 0, 9, v, struct('colour', 1)}, 'opts has an unknown field ''colour'' (known: wave, max_hops, points, point_spacing, spreading, tolerance, threads)'
    {[45 10], 20, 0, 9}, '5 or 6 inputs required.'
  };
  for c = 1:rows(bad)
    a = bad{c, 1};
    expect_error(@() pellac_3d(a{:}), ['pellac_3d: ' bad{c, 2}]);
  end
end
