function result = hf_link_study(outdir, opts)
% HF_LINK_STUDY  The propagation modes of one HF link and its oblique ionogram.
%
%   result = hf_link_study(outdir)
%   result = hf_link_study(outdir, opts)
%
% Builds the plasma-frequency grid of one path with plasma, finds with
% pellac_link every ray that lands at the receiver after 1, 2 or 3 hops for
% each frequency, and writes into the folder OUTDIR:
%   hf_ionogram.png   the oblique ionogram: group path of every mode against
%                     frequency, one colour per hop count, the MUFs marked
%   hf_modes.png      the mode rays of one frequency over the plasma grid
%   hf_modes.csv      one row per mode
%
% OPTS is an optional struct whose fields replace the settings of the same
% name below. RESULT holds the settings, the modes, the MUFs, the run times
% (s) and the file names.

  % ---- Settings ------------------------------------------------------------
  s.tx_lon = 0;          % transmitter east longitude (degrees)
  s.tx_lat = 45;         % transmitter latitude (degrees north)
  s.azimuth = 90;        % bearing of the path, clockwise from north (degrees)
  s.month = 6;           % month of the year (1..12)
  s.hour = 12;           % universal time, hour
  s.minute = 0;          % universal time, minute
  s.sunspots = 100;      % sunspot number
  s.dh = 2;              % height step of the grid (km)
  s.dr = 10;             % ground-range step of the grid (km)
  s.nr = 201;            % number of ground ranges: 0 to 2000 km
  s.nh = 300;            % number of heights: 0 to 598 km
  s.tx_height = 0;       % height of the transmitter (km)
  s.distance = 1500;     % ground range of the receiver (km)
  s.frequencies = 2:0.1:30;   % frequencies scanned (MHz)
  s.hops = 1:3;          % hop counts sought
  s.elevations = 0.5:0.25:89.5;  % launch elevations scanned (degrees)
  s.ray_frequency = 10;  % the modes of this frequency are drawn (MHz)
  s.preview_dir = '';    % folder for small copies of both pictures ('' for none)
  % ---------------------------------------------------------------------------
  if nargin > 1
    s = override_settings(s, opts);
  end
  if ~any(exist('pellac_link') == [2 3])
    error('hf_link_study: pellac_link is not on the path; add the build''s mex folder');
  end
  preview = output_folders(outdir, s.preview_dir, 'hf_ionogram.png');
  preview_rays = '';
  if ~isempty(preview)
    preview_rays = fullfile(s.preview_dir, 'hf_modes.png');
  end

  t0 = tic;
  fp = plasma(s.tx_lon, s.tx_lat, s.azimuth, s.sunspots, s.month, s.hour, ...
              s.minute, s.dh, s.dr, s.nr, s.nh);
  time_plasma = toc(t0);
  height_km = (0:s.nh - 1)' * s.dh;
  range_km = (0:s.nr - 1) * s.dr;

  % Every mode at every frequency, and the MUF of each hop count with the
  % layer (E or F) that sets it.
  link_opts = struct('hops', s.hops, 'elevations', s.elevations, 'points', false);
  t0 = tic;
  [modes, muf, mufs] = pellac_link(s.tx_height, s.distance, s.frequencies, s.dh, s.dr, fp, link_opts);
  time_link = toc(t0);
  % The rays of one frequency, traced again with their points.
  link_opts.points = true;
  drawn = pellac_link(s.tx_height, s.distance, s.ray_frequency, s.dh, s.dr, fp, link_opts);

  % Picture 1: the oblique ionogram.
  files.ionogram = fullfile(outdir, 'hf_ionogram.png');
  fig = offscreen_figure(900, 560);
  colours = lines(numel(s.hops));
  hold on;
  labels = {};
  for k = 1:numel(s.hops)
    mine = modes([modes.hops] == s.hops(k));
    if isempty(mine)
      continue;
    end
    plot([mine.frequency], [mine.group], '.', 'Color', colours(k, :), 'MarkerSize', 10);
    labels{end + 1} = sprintf('%d hop%s, MUF %.2f MHz (%s layer)', s.hops(k), plural(s.hops(k)), ...
                              muf(k), mufs(k).layer);
  end
  group_range = [s.distance, max([modes.group, s.distance + 1])];
  for k = 1:numel(s.hops)
    if ~isnan(muf(k))
      plot([muf(k) muf(k)], group_range, '--', 'Color', colours(k, :), 'HandleVisibility', 'off');
    end
  end
  hold off;
  light_grid();
  xlabel('frequency (MHz)');
  ylabel('group path (km)');
  title(sprintf('Oblique ionogram over %g km (dashed: MUF of each hop count)', s.distance));
  if ~isempty(labels)
    legend(labels, 'Location', 'northwest');
  end
  save_png(fig, files.ionogram, preview);

  % Picture 2: the mode rays of one frequency over the grid.
  files.rays = fullfile(outdir, 'hf_modes.png');
  fig = offscreen_figure(1000, 460);
  rays = struct('ground_range', {drawn.range}, 'height', {drawn.height});
  names = arrayfun(@(m) sprintf('%d-hop %s %.1f deg', m.hops, m.ray, m.elevation), drawn, ...
                   'UniformOutput', false);
  [ax, cb] = plot_plasma_rays(range_km, height_km, fp, rays, ...
      sprintf('%d modes at %g MHz to %g km: %s', numel(drawn), s.ray_frequency, ...
              s.distance, strjoin(names, ', ')));
  set(ax, 'Position', [0.08, 0.14, 0.78, 0.76]);
  set(cb, 'Position', [0.885, 0.14, 0.018, 0.76]);
  save_png(fig, files.rays, preview_rays);

  files.modes = fullfile(outdir, 'hf_modes.csv');
  fid = fopen(files.modes, 'w');
  if fid < 0
    error('hf_link_study: cannot write %s', files.modes);
  end
  fprintf(fid, 'frequency_mhz,hops,ray,elevation_deg,group_path_km,phase_path_km,loss_db,apex_height_km\n');
  for m = modes
    fprintf(fid, '%g,%d,%s,%.4f,%.3f,%.3f,%.3f,%.3f\n', m.frequency, m.hops, m.ray, ...
            m.elevation, m.group, m.phase, m.loss, m.apex);
  end
  fclose(fid);

  result.settings = s;
  result.modes = modes;
  result.muf = muf;
  result.muf_layer = {mufs.layer};
  result.time_plasma = time_plasma;
  result.time_link = time_link;
  result.files = files;
end

function s = plural(n)
  s = '';
  if n ~= 1
    s = 's';
  end
end
