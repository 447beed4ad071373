function light_grid(ax)
% LIGHT_GRID  A dotted grey grid on the axes AX (default: the current axes).
  if nargin < 1
    ax = gca;
  end
  grid(ax, 'on');
  set(ax, 'GridColor', [0.6 0.6 0.6], 'GridLineStyle', ':');
end
