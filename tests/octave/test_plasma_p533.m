function test_plasma_p533()
  % Ray-traced basic MUFs of the published Kranji to Beijing path (4477 km,
  % January, R12 140, 02 UT) through the CCIR maps with the IGRF of 1965,
  % against the ITU-R P.533 reference, which takes them from M-factors, not
  % rays. Measured with the 'text' profile: +2.6 % (2 hops), +1.1 % (3),
  % +0.9 % (4); with the default model -3.8 %, -3.6 %, -2.3 %.
  p533 = [27.77 21.65 18.071];
  az = 15.068665611196781;  % the great circle from 1.42 N 103.73 E to 40 N 116.4 E
  g = plasma(103.73, 1.42, az, 140, 1, 2, 0, 1, 5, 900, 1001, ...
             struct('foF2_maps', 'ccir', 'field', 'igrf', 'year', 1965));
  [~, muf] = pellac_link(0, 4477.003, 14:2:32, 1, 5, g, struct('hops', 2:4, 'points', false));
  err = muf(:)' ./ p533 - 1;
  assert(all(abs(err) < 0.035), 'MUF off by %s', mat2str(100 * err, 3));

  % The consistent profile, fitted to M(3000)F2 on 3000 km hops, over these
  % hops of 2238, 1492 and 1119 km: +5.0 %, +3.0 %, +1.9 %.
  g = plasma(103.73, 1.42, az, 140, 1, 2, 0, 1, 5, 900, 1001, ...
             struct('foF2_maps', 'ccir', 'field', 'igrf', 'year', 1965, 'profile', 'consistent'));
  [~, muf] = pellac_link(0, 4477.003, 14:2:32, 1, 5, g, struct('hops', 2:4, 'points', false));
  err = muf(:)' ./ p533 - 1;
  assert(all(abs(err) < 0.06), 'consistent: MUF off by %s', mat2str(100 * err, 3));
end
