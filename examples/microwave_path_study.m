function result = microwave_path_study(outdir, opts)
% MICROWAVE_PATH_STUDY  Microwave loss over a sea path, with and without an evaporation duct.
%
%   result = microwave_path_study(outdir)
%   result = microwave_path_study(outdir, opts)
%
% Runs Zorvan twice over the same sea path: once through an atmosphere with
% an evaporation duct, once with no duct. Writes into the folder OUTDIR:
%   mw_coverage.png        loss over range and height, both cases, terrain drawn
%   mw_loss_vs_range.png   loss against range at two receiver heights, both cases
%   mw_loss_vs_range.csv   the curves of that picture, and free space
%   mw_path.mat            both loss grids and their axes
%
% OPTS is an optional struct whose fields replace the settings of the same
% name below, e.g. opts.duct_height = 10; opts.frequency = 3000. RESULT holds
% the settings used, the run times (s) and the file names.
% Copy this file and change the settings to study another path.

  % ---- Settings ------------------------------------------------------------
  s.frequency = 10000;    % carrier frequency (MHz): 10 GHz, wavelength 3 cm
  s.polarisation = 1;     % 1 horizontal, 2 vertical
  s.tx_height = 10;       % transmitting antenna height above the sea (m)
  s.path_length = 80e3;   % length of the sea path (m)
  s.conductivity = 4;     % sea water (S/m)
  s.permittivity = 70;    % relative permittivity of sea water
  s.roughness = 0;        % rms height of the sea surface (m)
  s.refractivity = [0 330; 1000 448]; % modified refractivity: height (m), M-units
                                      % (0.118 M-units per metre: a standard atmosphere)
  s.duct_height = 20;     % evaporation-duct height (m)
  s.max_height = 60;      % top of the loss grid (m)
  s.range_count = 321;    % grid ranges, 0 to path_length
  s.height_count = 241;   % grid heights, 0 to max_height
  s.rx_heights = [5 30];  % receiver heights of the loss-against-range picture (m)
  s.preview_dir = '';    % folder for a small copy of the main picture ('' for none)
  % ---------------------------------------------------------------------------
  if nargin > 1
    s = override_settings(s, opts);
  end
  preview = output_folders(outdir, s.preview_dir, 'mw_coverage.png');

  % Terrain: one column per point (range m, height m, conductivity S/m,
  % permittivity, roughness m); a flat sea from the antenna to the far end.
  terrain = [0, s.path_length; 0, 0; s.conductivity, s.conductivity; ...
             s.permittivity, s.permittivity; s.roughness, s.roughness];
  % Level heights: the first entry is the duct height; level 1 lies at 0 m.
  levels = size(s.refractivity, 1);
  heights_duct = [s.duct_height; s.refractivity(2:end, 1)];
  heights_none = [0; s.refractivity(2:end, 1)];
  values = s.refractivity(:, 2);

  t0 = tic;
  loss_duct = Zorvan(s.tx_height, s.polarisation, s.frequency, 2, terrain, levels, ...
                     heights_duct, values, s.path_length, s.max_height, ...
                     s.range_count, s.height_count);
  time_duct = toc(t0);
  t0 = tic;
  loss_none = Zorvan(s.tx_height, s.polarisation, s.frequency, 2, terrain, levels, ...
                     heights_none, values, s.path_length, s.max_height, ...
                     s.range_count, s.height_count);
  time_none = toc(t0);

  range_km = (0:s.range_count - 1)' * (s.path_length / 1000) / (s.range_count - 1);
  height_m = (0:s.height_count - 1) * s.max_height / (s.height_count - 1);
  wavelength = 300 / s.frequency;
  free_space = 20 * log10(4 * pi * max(range_km * 1000, wavelength) / wavelength);

  path_text = sprintf('%g GHz, %s polarisation, antenna %g m, %g km of sea', ...
                      s.frequency / 1000, polarisation_name(s.polarisation), ...
                      s.tx_height, s.path_length / 1000);

  % Picture 1: coverage of both cases on one colour scale.
  files.coverage = fullfile(outdir, 'mw_coverage.png');
  limits = loss_limits([loss_duct(:); loss_none(:)], 0.02);
  fig = offscreen_figure(1000, 760);
  subplot(2, 1, 1);
  [ax, cb] = plot_coverage(range_km, height_m, loss_duct, terrain, limits, ...
                           sprintf('Loss with a %g m evaporation duct: %s', s.duct_height, path_text));
  place_panel(ax, cb, 1, 2);
  subplot(2, 1, 2);
  [ax, cb] = plot_coverage(range_km, height_m, loss_none, terrain, limits, ...
                           'Loss with no duct, the same path');
  place_panel(ax, cb, 2, 2);
  save_png(fig, files.coverage, preview);

  % Picture 2: loss against range at the receiver heights (nearest grid heights).
  nrx = numel(s.rx_heights);
  columns = zeros(1, nrx);
  for k = 1:nrx
    [~, columns(k)] = min(abs(height_m - s.rx_heights(k)));
  end
  files.cuts = fullfile(outdir, 'mw_loss_vs_range.png');
  fig = offscreen_figure(900, 560);
  colours = lines(nrx);
  labels = {};
  hold on;
  for k = 1:nrx
    plot(range_km, loss_duct(:, columns(k)), '-', 'Color', colours(k, :), 'LineWidth', 2);
    labels{end + 1} = sprintf('%g m, duct', height_m(columns(k)));
    % The same hue, paler, for no duct (dashes come out broken in PNGs).
    plot(range_km, loss_none(:, columns(k)), '-', 'Color', 0.4 * colours(k, :) + 0.6, ...
         'LineWidth', 1.5);
    labels{end + 1} = sprintf('%g m, no duct', height_m(columns(k)));
  end
  plot(range_km, free_space, 'k:', 'LineWidth', 1);
  labels{end + 1} = 'free space';
  hold off;
  light_grid();
  box on;
  xlim([range_km(1) range_km(end)]);
  % The scale follows the curves beyond the first range, not the 0 m row.
  ylim(loss_limits([free_space(2:end); reshape(loss_duct(2:end, columns), [], 1); ...
                    reshape(loss_none(2:end, columns), [], 1)], 0));
  xlabel('range (km)');
  ylabel('loss (dB)');
  title(sprintf('Loss at the receiver heights, %g m duct and no duct: %s', ...
                s.duct_height, path_text));
  legend(labels, 'Location', 'northwest');
  save_png(fig, files.cuts);

  % The numbers behind the pictures.
  files.table = fullfile(outdir, 'mw_loss_vs_range.csv');
  fid = fopen(files.table, 'w');
  if fid < 0
    error('microwave_path_study: cannot write %s', files.table);
  end
  fprintf(fid, 'range_km,free_space_db');
  for k = 1:nrx
    fprintf(fid, ',duct_%gm_db,no_duct_%gm_db', height_m(columns(k)), height_m(columns(k)));
  end
  fprintf(fid, '\n');
  for j = 1:s.range_count
    fprintf(fid, '%.4f,%.3f', range_km(j), free_space(j));
    for k = 1:nrx
      fprintf(fid, ',%.3f,%.3f', loss_duct(j, columns(k)), loss_none(j, columns(k)));
    end
    fprintf(fid, '\n');
  end
  fclose(fid);
  files.data = fullfile(outdir, 'mw_path.mat');
  settings = s;
  save(files.data, 'settings', 'terrain', 'range_km', 'height_m', 'loss_duct', 'loss_none', '-v7');

  result.settings = s;
  result.path_text = path_text;
  result.rx_columns = columns;
  result.loss_duct = loss_duct;
  result.loss_none = loss_none;
  result.time_duct = time_duct;
  result.time_none = time_none;
  result.files = files;
end

function limits = loss_limits(loss, tail)
  % Whole 10 dB around the losses above the ground, leaving out the
  % fraction TAIL at either end.
  loss = sort(loss(loss < 260));
  if isempty(loss)
    limits = [0 260];
    return;
  end
  n = numel(loss);
  low = loss(max(1, round(tail * n)));
  high = loss(max(1, round((1 - tail) * n)));
  limits = [10 * floor(low / 10), 10 * ceil(high / 10)];
  if limits(2) <= limits(1)
    limits(2) = limits(1) + 10;
  end
end

function name = polarisation_name(code)
  if fix(code) == 1
    name = 'horizontal';
  elseif fix(code) == 2
    name = 'vertical';
  else
    name = sprintf('code %d', fix(code));
  end
end
