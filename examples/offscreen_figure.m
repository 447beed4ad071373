function fig = offscreen_figure(width_px, height_px)
% OFFSCREEN_FIGURE  New invisible figure of WIDTH_PX x HEIGHT_PX pixels.
%
%   fig = offscreen_figure(900, 600)
%
% The figure is never shown, so it works without a display (over ssh, in a
% batch job); write it out with save_png(fig, file).
  if exist('OCTAVE_VERSION', 'builtin')
    if isempty(available_graphics_toolkits())
      error('offscreen_figure: Octave has no graphics toolkit; install gnuplot (Debian: gnuplot-nox)');
    end
    % Without a display Octave draws through gnuplot, which is fine for PNGs.
    warning('off', 'Octave:gnuplot-graphics');
  end
  dpi = 100;
  fig = figure('Visible', 'off', 'Color', 'w');
  set(fig, 'PaperUnits', 'inches', 'PaperPositionMode', 'manual', ...
      'PaperPosition', [0 0 width_px / dpi, height_px / dpi], ...
      'Units', 'pixels', 'Position', [50 50 width_px height_px]);
end
