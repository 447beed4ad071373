function [ax, cb] = plot_coverage(range_km, height_m, loss_db, terrain, loss_limits, title_text)
% PLOT_COVERAGE  Loss over range and height as a colour map, with the terrain.
%
%   [ax, cb] = plot_coverage(range_km, height_m, loss_db, terrain, loss_limits, title_text)
%
% range_km     Nr x 1 or 1 x Nr ranges of the grid rows (km)
% height_m     1 x Nc heights of the grid columns (m)
% loss_db      Nr x Nc loss (dB), e.g. the output of Zorvan; 260 dB marks
%              points on or below the ground and is left blank
% terrain      5 x M terrain table as given to Zorvan (row 1 range m,
%              row 2 height m); drawn as ground, sea where it is flat at 0
% loss_limits  [low high] dB of the colour scale
% Returns the axes and the colour bar.
  shown = loss_db';
  shown(shown >= 260) = NaN;
  ax = gca;
  imagesc(range_km, height_m, shown);
  axis xy;
  caxis(loss_limits);
  bottom = height_m(1) - 0.04 * (height_m(end) - height_m(1));
  tx = terrain(1, :) / 1000;
  tz = terrain(2, :);
  inside = tx <= range_km(end);
  gx = [tx(inside), range_km(end)];
  gz = [tz(inside), interp1(tx, tz, range_km(end), 'linear', tz(end))];
  if all(abs(tz) < 1e-4)
    ground_colour = [0.15 0.35 0.75];
  else
    ground_colour = [0.55 0.4 0.25];
  end
  hold on;
  patch([gx, gx(end), gx(1)], [gz, bottom, bottom], ground_colour, 'EdgeColor', 'k');
  hold off;
  xlim([range_km(1) range_km(end)]);
  ylim([bottom height_m(end)]);
  xlabel('range (km)');
  ylabel('height (m)');
  title(title_text);
  cb = colorbar;
  ylabel(cb, 'loss (dB)');
end
