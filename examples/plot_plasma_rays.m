function [ax, cb, lg] = plot_plasma_rays(range_km, height_km, fp_mhz, rays, title_text)
% PLOT_PLASMA_RAYS  Rays drawn over a plasma-frequency grid, in the current axes.
%
%   [ax, cb, lg] = plot_plasma_rays(range_km, height_km, fp_mhz, rays, title_text)
%
% range_km   1 x nr ground ranges of the grid columns (km)
% height_km  nh x 1 heights of the grid rows (km)
% fp_mhz     nh x nr plasma frequency (MHz), e.g. the output of plasma
% rays       struct array with fields ground_range and height (km), one
%            element per ray, e.g. outputs 5 and 6 of Pellac; with a field
%            elevation (degrees) too, each ray is coloured by its launch
%            elevation (red low, through orange, to white high) and a legend
%            names them
% The grid is a colour map with a colour bar in MHz; heights and ranges are
% plotted flat (ground range along the Earth's surface, height above it).
% Returns the axes, the colour bar and the legend ([] without elevations).
  ax = gca;
  imagesc(range_km, height_km, fp_mhz);
  axis xy;
  hold on;
  by_elevation = isfield(rays, 'elevation') && ~isempty(rays);
  if by_elevation
    colours = elevation_colours([rays.elevation]);
  else
    colours = ones(numel(rays), 3);
  end
  lines = zeros(1, numel(rays));
  for k = 1:numel(rays)
    lines(k) = plot(rays(k).ground_range, rays(k).height, '-', 'Color', colours(k, :), ...
                    'LineWidth', 1.2);
  end
  hold off;
  xlim([range_km(1) range_km(end)]);
  ylim([height_km(1) height_km(end)]);
  xlabel('ground range (km)');
  ylabel('height (km)');
  title(title_text);
  cb = colorbar;
  ylabel(cb, 'plasma frequency (MHz)');
  lg = [];
  if by_elevation
    labels = arrayfun(@(r) sprintf('%g deg', r.elevation), rays, 'UniformOutput', false);
    lg = legend(lines, labels, 'Location', 'northeast');
    set(lg, 'FontSize', 7, 'Color', [0.15 0.15 0.15], 'TextColor', [1 1 1]);
  end
end

function c = elevation_colours(elevations)
  % Red at the lowest elevation, orange in the middle, white at the highest.
  stops = [0.80 0.00 0.05; 1.00 0.55 0.00; 1.00 1.00 1.00];
  span = max(elevations) - min(elevations);
  if span > 0
    t = (elevations(:) - min(elevations)) / span;
  else
    t = zeros(numel(elevations), 1);
  end
  c = interp1([0; 0.5; 1], stops, t);
end
