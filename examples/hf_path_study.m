function result = hf_path_study(outdir, opts)
% HF_PATH_STUDY  The ionosphere along an HF path and a fan of rays through it.
%
%   result = hf_path_study(outdir)
%   result = hf_path_study(outdir, opts)
%
% Builds the plasma-frequency grid of one path with plasma, traces a fan of
% rays through it with Pellac at several elevations and frequencies, and
% writes into the folder OUTDIR:
%   hf_rays.png       the rays over the plasma-frequency grid, one panel per frequency
%   hf_first_hop.png  ground range and group path of the first hop against elevation
%   hf_hops.csv       one row per hop of every ray
%   hf_path.mat       the grid, its axes and every ray's points
%
% OPTS is an optional struct whose fields replace the settings of the same
% name below, e.g. opts.frequencies = [5 10]; opts.month = 12. RESULT holds
% the settings used, the hop table, the run times (s) and the file names.
% Copy this file and change the settings to study another path.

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
  s.nr = 301;            % number of ground ranges: 0 to 3000 km
  s.nh = 300;            % number of heights: 0 to 598 km
  s.tx_height = 0;       % height of the transmitter (km)
  s.elevations = 3:3:60; % launch elevations (degrees)
  s.frequencies = [6 10 16]; % wave frequencies (MHz)
  s.drawn_every = 2;     % the ray picture draws every second elevation (1: all)
  s.preview_dir = '';    % folder for a small copy of the main picture ('' for none)
  % ---------------------------------------------------------------------------
  if nargin > 1
    s = override_settings(s, opts);
  end
  preview = output_folders(outdir, s.preview_dir, 'hf_rays.png');

  % Plasma frequency (MHz) over height (rows) and ground range (columns).
  t0 = tic;
  fp = plasma(s.tx_lon, s.tx_lat, s.azimuth, s.sunspots, s.month, s.hour, ...
              s.minute, s.dh, s.dr, s.nr, s.nh);
  time_plasma = toc(t0);
  height_km = (0:s.nh - 1)' * s.dh;
  range_km = (0:s.nr - 1) * s.dr;
  top_height = (s.nh - 2) * s.dh - 10;   % a ray stops there

  % One ray per frequency and elevation, the grid handed over unchanged.
  nf = numel(s.frequencies);
  ne = numel(s.elevations);
  rays = struct('frequency', {}, 'elevation', {}, 'group_path', {}, ...
                'phase_path', {}, 'loss', {}, 'ground_range', {}, 'height', {}, 'hops', {});
  first_range = NaN(ne, nf);
  first_group = NaN(ne, nf);
  time_pellac = 0;
  for i = 1:nf
    for j = 1:ne
      f = s.frequencies(i);
      e = s.elevations(j);
      t0 = tic;
      [k, gp, pp, loss, gr, h] = Pellac(s.tx_height, e, f, s.dh, s.dr, s.nr, s.nh, fp);
      time_pellac = time_pellac + toc(t0);
      r.frequency = f;
      r.elevation = e;
      r.group_path = gp;
      r.phase_path = pp;
      r.loss = loss;
      r.ground_range = gr;
      r.height = h;
      r.hops = ray_hops(gp, pp, loss, gr, h, top_height);
      rays(end + 1) = r;
      if strcmp(r.hops(1).ends, 'ground')
        first_range(j, i) = r.hops(1).ground_range;
        first_group(j, i) = r.hops(1).group_path;
      end
    end
  end

  path_text = sprintf('%s, azimuth %g deg, %s %02d:%02d UT, sunspot number %g', ...
                      place_text(s.tx_lat, s.tx_lon), s.azimuth, month_name(s.month), ...
                      s.hour, s.minute, s.sunspots);

  % Picture 1: the rays of each frequency over the grid.
  files.rays = fullfile(outdir, 'hf_rays.png');
  fig = offscreen_figure(1000, 300 * nf + 60);
  for i = 1:nf
    subplot(nf, 1, i);
    traced = rays([rays.frequency] == s.frequencies(i));
    mine = traced(1:s.drawn_every:end);
    if numel(mine) < numel(traced)
      shown = sprintf('%d of %d rays (every %s elevation)', numel(mine), numel(traced), ...
                      ordinal(s.drawn_every));
    else
      shown = sprintf('%d rays', numel(mine));
    end
    heading = sprintf('%g MHz, %s, %g to %g deg', s.frequencies(i), shown, ...
                      min([mine.elevation]), max([mine.elevation]));
    if i == 1
      heading = [heading, ': ', path_text];
    end
    [ax, cb] = plot_plasma_rays(range_km, height_km, fp, mine, heading);
    place_panel(ax, cb, i, nf);
  end
  save_png(fig, files.rays, preview);

  % Picture 2: where and after what group path the first hop lands.
  files.first_hop = fullfile(outdir, 'hf_first_hop.png');
  labels = cell(1, nf);
  for i = 1:nf
    labels{i} = sprintf('%g MHz', s.frequencies(i));
  end
  fig = offscreen_figure(900, 700);
  subplot(2, 1, 1);
  plot(s.elevations, first_range, 'o-', 'LineWidth', 1.5);
  light_grid();
  xlabel('elevation (deg)');
  ylabel('ground range (km)');
  title(['Ground range of the first landing: ', path_text]);
  legend(labels, 'Location', 'northeast');
  subplot(2, 1, 2);
  plot(s.elevations, first_group, 'o-', 'LineWidth', 1.5);
  light_grid();
  xlabel('elevation (deg)');
  ylabel('group path (km)');
  title('Group path to the first landing (a gap: the ray does not come back to the ground)');
  legend(labels, 'Location', 'northeast');
  save_png(fig, files.first_hop);

  % The numbers behind the pictures.
  files.hops = fullfile(outdir, 'hf_hops.csv');
  table = write_hops_csv(files.hops, rays);
  files.data = fullfile(outdir, 'hf_path.mat');
  settings = s;
  save(files.data, 'settings', 'fp', 'height_km', 'range_km', 'rays', '-v7');

  result.settings = s;
  result.path_text = path_text;
  result.hops = table;
  result.ray_count = numel(rays);
  result.landed_first_hop = sum(~isnan(first_range(:)));
  result.time_plasma = time_plasma;
  result.time_pellac = time_pellac;
  result.files = files;
end

function table = write_hops_csv(file, rays)
  % One row per hop; a last hop that does not land says where the ray went.
  fid = fopen(file, 'w');
  if fid < 0
    error('hf_path_study: cannot write %s', file);
  end
  fprintf(fid, ['frequency_mhz,elevation_deg,hop,ends,start_range_km,ground_range_km,' ...
                'group_path_km,phase_path_km,loss_db,apex_height_km,apex_range_km\n']);
  table = zeros(0, 10);
  for r = 1:numel(rays)
    for h = 1:numel(rays(r).hops)
      p = rays(r).hops(h);
      fprintf(fid, '%g,%g,%d,%s,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n', rays(r).frequency, ...
              rays(r).elevation, p.hop, p.ends, p.start_range, p.ground_range, p.group_path, ...
              p.phase_path, p.loss, p.apex_height, p.apex_range);
      table(end + 1, :) = [rays(r).frequency, rays(r).elevation, p.hop, p.start_range, ...
                           p.ground_range, p.group_path, p.phase_path, p.loss, ...
                           p.apex_height, p.apex_range];
    end
  end
  fclose(fid);
end

function text = place_text(lat, lon)
  ns = 'N';
  if lat < 0
    ns = 'S';
  end
  ew = 'E';
  if lon < 0
    ew = 'W';
  end
  text = sprintf('%.1f%s %.1f%s', abs(lat), ns, abs(lon), ew);
end

function name = month_name(m)
  names = {'January', 'February', 'March', 'April', 'May', 'June', 'July', ...
           'August', 'September', 'October', 'November', 'December'};
  name = names{m};
end

function text = ordinal(n)
  suffixes = {'st', 'nd', 'rd'};
  if mod(n, 100) >= 11 && mod(n, 100) <= 13 || mod(n, 10) < 1 || mod(n, 10) > 3
    text = sprintf('%dth', n);
  else
    text = sprintf('%d%s', n, suffixes{mod(n, 10)});
  end
end
