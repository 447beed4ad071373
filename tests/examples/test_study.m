function test_study()
  % The study on small grids writes every picture and table, none empty,
  % and the tables hold what the pictures show.
  out = tempname();
  cleanup = onCleanup(@() remove_folder(out));
  docs = fullfile(out, 'docs');
  r = run_study(out, 'small', docs);

  pictures = {'hf_rays.png', 'hf_first_hop.png', 'hf_ionogram.png', 'hf_modes.png', ...
              fullfile('docs', 'hf_ionogram.png'), fullfile('docs', 'hf_modes.png'), ...
              'mw_coverage.png', ...
              'mw_loss_vs_range.png', fullfile('docs', 'hf_rays.png'), ...
              fullfile('docs', 'mw_coverage.png')};
  for k = 1:numel(pictures)
    file = fullfile(out, pictures{k});
    require_file(file);
    picture = imread(file);
    if size(picture, 1) < 100 || size(picture, 2) < 100
      error('%s is only %d x %d pixels', pictures{k}, size(picture, 1), size(picture, 2));
    end
    if numel(unique(picture(:))) < 8
      error('%s is blank', pictures{k});
    end
  end
  % The link has modes, each landing with a group path longer than the path.
  if isempty(r.link.modes) || isnan(r.link.muf(1)) || any([r.link.modes.group] < r.link.settings.distance)
    error('hf_link_study found no sound modes');
  end
  for name = {'hf_path.mat', 'mw_path.mat'}
    require_file(fullfile(out, name{1}));
  end

  % Hop table: every ray appears, its hops numbered 1, 2, ... and moving on.
  [header, rows] = read_csv(fullfile(out, 'hf_hops.csv'));
  if ~strcmp(header{1}, 'frequency_mhz') || numel(header) ~= 11
    error('hf_hops.csv: unexpected header %s', strjoin(header, ','));
  end
  s = r.hf.settings;
  for f = s.frequencies
    for e = s.elevations
      mine = rows(cellfun(@(c) str2double(c{1}) == f && str2double(c{2}) == e, rows));
      if isempty(mine)
        error('hf_hops.csv has no row for %g MHz at %g deg', f, e);
      end
      hop = cellfun(@(c) str2double(c{3}), mine);
      reach = cellfun(@(c) str2double(c{6}), mine);
      if ~isequal(hop(:)', 1:numel(hop)) || any(diff(reach) <= 0)
        error('hf_hops.csv: hops of %g MHz at %g deg out of order', f, e);
      end
    end
  end

  % Loss table: one row per grid range, losses of a sea path within [0, 246].
  [header, rows] = read_csv(fullfile(out, 'mw_loss_vs_range.csv'));
  if numel(header) ~= 2 + 2 * numel(r.mw.settings.rx_heights) || numel(rows) ~= r.mw.settings.range_count
    error('mw_loss_vs_range.csv: %d columns, %d rows', numel(header), numel(rows));
  end
  loss = cellfun(@(c) str2double(c(3:end)), rows, 'UniformOutput', false);
  loss = vertcat(loss{:});
  if any(isnan(loss(:))) || any(loss(:) < 0) || any(loss(:) > 246)
    error('mw_loss_vs_range.csv: a loss outside [0, 246] dB');
  end

  test_ray_hops();
  expect_error(@() run_study(out, 'huge'), '~grid size must be');
  expect_error(@() hf_path_study(out, struct('frequncies', 5)), '~unknown setting ''frequncies''');
end

function test_ray_hops()
  % Two landings then out through the top; a ray that never lands; a ray
  % that leaves at the far edge below the first recorded height.
  top = 500;
  %        group path, ground range, height
  cases = {[0 0 0; 60 50 40; 200 300 0; 260 350 40; 400 600 0; 500 700 200; 600 760 470], ...
           {'ground', 'ground', 'top'}, [300 600 760], [40 40 470]; ...
           [0 0 0; 60 50 40; 150 120 120], {'edge'}, 120, 120; ...
           [0 0 0], {'edge'}, 0, 0};
  for k = 1:size(cases, 1)
    p = cases{k, 1};
    hops = ray_hops(p(:, 1), 0 * p(:, 1), 0 * p(:, 1), p(:, 2), p(:, 3), top);
    if ~isequal({hops.ends}, cases{k, 2}) || ~isequal([hops.ground_range], cases{k, 3}) ...
        || ~isequal([hops.apex_height], cases{k, 4}) || ~isequal([hops.hop], 1:numel(hops))
      error('ray_hops: case %d split wrongly', k);
    end
  end
end

function require_file(file)
  d = dir(file);
  if isempty(d) || d(1).bytes == 0
    error('%s is missing or empty', file);
  end
end

function [header, rows] = read_csv(file)
  require_file(file);
  lines = strsplit(strtrim(fileread(file)), sprintf('\n'));
  header = strsplit(lines{1}, ',');
  rows = cellfun(@(l) strsplit(l, ','), lines(2:end), 'UniformOutput', false);
  if isempty(rows) || any(cellfun(@numel, rows) ~= numel(header))
    error('%s: no rows, or rows of the wrong width', file);
  end
end

function remove_folder(folder)
  if exist(folder, 'dir')
    if exist('OCTAVE_VERSION', 'builtin')
      confirm_recursive_rmdir(false, 'local');
    end
    rmdir(folder, 's');
  end
end
