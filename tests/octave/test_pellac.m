function test_pellac()
  % Pellac through an analytic E + F2 ionosphere: outputs, modes, truncated
  % counts and per-call results.
  dh = 2; dr = 10; nr = 200; nh = 300;
  g = daytime_grid(dh, nr, nh);

  % Output 1 is the row count of the others; row 1 is the start point.
  [k, gp, pp, L, x, h] = Pellac(0, 15, 10, dh, dr, nr, nh, g);
  assert(isequal(size(k), [1 1]) && k > 10);
  for c = {gp, pp, L, x, h}
    assert(isequal(size(c{1}), [k 1]));
  end
  assert(isequal([gp(1) pp(1) L(1) x(1) h(1)], [0 0 0 0 0]));
  ground = find(h(2:end) == 0) + 1;
  assert(numel(ground) >= 2 && numel(ground) <= 10);
  assert(all(diff(gp) > 0) && all(diff(x) > 0));

  % A negative frequency traces the same ray without phase path and loss.
  [k2, gp2, pp2, L2, x2, h2] = Pellac(0, 15, -10, dh, dr, nr, nh, g);
  assert(k2 == k && isequal(gp2, gp) && isequal(x2, x) && isequal(h2, h));
  assert(all(pp2 == 0) && all(L2 == 0));

  % Counts are truncated toward zero: 40.9 columns and 60.7 rows are 40 and 60.
  small = g(1:60, 1:40);
  [ka, gpa, ppa, La, xa, ha] = Pellac(1, 30, 12, dh, dr, 40.9, 60.7, small);
  [kb, gpb, ppb, Lb, xb, hb] = Pellac(1, 30, 12, dh, dr, 40, 60, small);
  assert(isequal({ka, gpa, ppa, La, xa, ha}, {kb, gpb, ppb, Lb, xb, hb}));
  assert(ha(1) == 1 && ka > 1);

  % A short trace after a long one returns its own points only.
  [ks, gps, pps, Ls, xs, hs] = Pellac(0, 80, 30, dh, dr, nr, nh, g);
  [kl, gpl] = deal_pellac(0, 10, 10, dh, dr, nr, nh, g);
  assert(kl > ks && numel(gpl) == kl);
  [ks2, gps2, pps2, Ls2, xs2, hs2] = Pellac(0, 80, 30, dh, dr, nr, nh, g);
  assert(isequal({ks, gps, pps, Ls, xs, hs}, {ks2, gps2, pps2, Ls2, xs2, hs2}));
  assert(numel(pps2) == ks && numel(Ls2) == ks);

  % Only the first element of inputs 1 to 7 counts, and the grid may be larger.
  [kc, gpc] = deal_pellac([0 5], [15 1], [10 2], [dh 1], [dr 1], [nr 1], [nh 1], [g(:); 1; 2]);
  assert(kc == k && isequal(gpc, gp));

  % Degenerate launches give NaN rather than an error: f = 0, and a start
  % in overdense plasma.
  [kz, gpz] = deal_pellac(0, 15, 0, dh, dr, nr, nh, g);
  assert(kz > 1 && all(isnan(gpz(2:end))));
  dense = g;
  dense(1:6, :) = 20;
  [kz, gpz] = deal_pellac(0, 15, 10, dh, dr, nr, nh, dense);
  assert(kz > 1 && all(isnan(gpz(2:end))));
end

function [k, gp] = deal_pellac(varargin)
  % Pellac always returns six outputs; the first two of them.
  [k, gp, pp, L, x, h] = Pellac(varargin{:});
end
