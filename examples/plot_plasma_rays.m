function [ax, cb] = plot_plasma_rays(range_km, height_km, fp_mhz, rays, title_text)
% PLOT_PLASMA_RAYS  Rays drawn over a plasma-frequency grid, in the current axes.
%
%   [ax, cb] = plot_plasma_rays(range_km, height_km, fp_mhz, rays, title_text)
%
% range_km   1 x nr ground ranges of the grid columns (km)
% height_km  nh x 1 heights of the grid rows (km)
% fp_mhz     nh x nr plasma frequency (MHz), e.g. the output of plasma
% rays       struct array with fields ground_range and height (km), one
%            element per ray, e.g. outputs 5 and 6 of Pellac
% The grid is a colour map with a colour bar in MHz; heights and ranges are
% plotted flat (ground range along the Earth's surface, height above it).
% Returns the axes and the colour bar.
  ax = gca;
  imagesc(range_km, height_km, fp_mhz);
  axis xy;
  hold on;
  for k = 1:numel(rays)
    plot(rays(k).ground_range, rays(k).height, 'w-', 'LineWidth', 1);
  end
  hold off;
  xlim([range_km(1) range_km(end)]);
  ylim([height_km(1) height_km(end)]);
  xlabel('ground range (km)');
  ylabel('height (km)');
  title(title_text);
  cb = colorbar;
  ylabel(cb, 'plasma frequency (MHz)');
end
