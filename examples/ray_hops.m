function hops = ray_hops(group_path, phase_path, loss, ground_range, height, top_height)
% RAY_HOPS  Splits one ray traced by Pellac into its hops.
%
%   [k, gp, pp, loss, gr, h] = Pellac(0, 20, 12, dh, dr, nr, nh, grid);
%   hops = ray_hops(gp, pp, loss, gr, h, (nh - 2) * dh - 10);
%
% A hop ends at a ground point (height exactly 0). A last hop that does not
% come back to the ground ends where the trace stopped, at the top of the
% grid (TOP_HEIGHT, km, which is (nh - 2) * dh - 10 for a grid based at 0)
% or at its far edge. One element per hop, with fields:
%   hop           1, 2, ...
%   ends          'ground', 'top' (last point within 45 km of the top: one
%                 recording interval of group path) or 'edge'
%   start_range   ground range where the hop starts (km)
%   ground_range  ground range of the hop's last point (km)
%   group_path    group path from the transmitter to that point (km)
%   phase_path    phase path to that point (km; 0 for a negative frequency)
%   loss          spreading loss at that point (dB; 0 for a negative frequency)
%   apex_height   highest recorded point of the hop (km) and apex_range its
%                 ground range (km); points are recorded every 40 km of group
%                 path, so the true apex may lie a little higher
  n = numel(height);
  ends = reshape(find(height(2:n) == 0), 1, []) + 1;
  if isempty(ends) || ends(end) < n
    ends = [ends, n];
  end
  hops = struct('hop', {}, 'ends', {}, 'start_range', {}, 'ground_range', {}, ...
                'group_path', {}, 'phase_path', {}, 'loss', {}, ...
                'apex_height', {}, 'apex_range', {});
  first = 1;
  for h = 1:numel(ends)
    last = ends(h);
    if last > 1 && height(last) == 0
      how = 'ground';
    elseif height(last) >= top_height - 45
      how = 'top';
    else
      how = 'edge';
    end
    [apex, at] = max(height(first:last));
    hops(h).hop = h;
    hops(h).ends = how;
    hops(h).start_range = ground_range(first);
    hops(h).ground_range = ground_range(last);
    hops(h).group_path = group_path(last);
    hops(h).phase_path = phase_path(last);
    hops(h).loss = loss(last);
    hops(h).apex_height = apex;
    hops(h).apex_range = ground_range(first + at - 1);
    first = last;
  end
end
