function place_panel(ax, cb, k, n)
% PLACE_PANEL  Lays out panel K of N stacked panels (1 at the top).
%
%   ax = subplot(2, 1, 1); imagesc(peaks); cb = colorbar; place_panel(ax, cb, 1, 2)
%
% The axes AX take the width of the figure; the colour bar CB (or [] for
% none) stands close to their right.
  top = 0.93;
  bottom = 0.07;
  gap = 0.12;
  height = (top - bottom - (n - 1) * gap) / n;
  y = top - k * height - (k - 1) * gap;
  set(ax, 'Position', [0.08, y, 0.78, height]);
  if ~isempty(cb)
    set(cb, 'Position', [0.885, y, 0.018, height]);
  end
end
