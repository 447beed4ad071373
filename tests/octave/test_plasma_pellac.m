function test_plasma_pellac()
  % A plasma grid handed to Pellac: June noon, eastward from 45 N. HF rays
  % are turned back by the F and E layers below their penetration frequency
  % and leave through the top above it.
  dh = 2;  dr = 10;  nr = 200;  nh = 300;
  g = plasma(0, 45, 90, 100, 6, 12, 0, dh, dr, nr, nh);

  % 12 MHz at 30 degrees: reflected by the F layer, lands 1000 to 1400 km out.
  [apex, landing] = first_hop(12, 30, g, dh, dr, nr, nh);
  assert(apex > 200 && apex < 300, 'F-layer apex %g km', apex);
  assert(landing > 1000 && landing < 1400, 'F-layer landing %g km', landing);

  % 5 MHz at 30 degrees: turned back by the E layer.
  [apex, landing] = first_hop(5, 30, g, dh, dr, nr, nh);
  assert(apex < 150, 'E-layer apex %g km', apex);
  assert(~isnan(landing), 'the E-layer ray does not come down');

  % 40 MHz at 60 degrees: through the top, never back to the ground.
  [apex, landing] = first_hop(40, 60, g, dh, dr, nr, nh);
  assert(isnan(landing), '40 MHz ray came down at %g km', landing);
  assert(apex > (nh - 1) * dh - 50, '40 MHz ray stopped at %g km', apex);
end

function [apex, landing] = first_hop(f, elevation, g, dh, dr, nr, nh)
  % Highest point before the first return to the ground, and the ground
  % range of that return (NaN if the ray never comes down).
  [n, group, phase, loss, range, height] = Pellac(0, elevation, f, dh, dr, nr, nh, g);
  assert(n >= 2 && all(isfinite(height(1:n))));
  height = height(1:n);  range = range(1:n);
  down = find(height(2:end) <= 1e-6, 1) + 1;
  if isempty(down)
    apex = max(height);  landing = NaN;
  else
    apex = max(height(1:down));  landing = range(down);
  end
end
