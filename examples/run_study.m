function varargout = run_study(outdir, grid_size, docs_dir)
% RUN_STUDY  The example propagation study: an HF path, an HF link and a microwave path.
%
%   run_study(outdir)            the full study (about ten seconds)
%   run_study(outdir, 'small')   the same on small grids, for a quick check
%   run_study(outdir, 'full', 'docs')  also writes small copies of the
%                                main pictures into the folder docs
%   r = run_study(...)           also returns the results of both studies
%
% Writes the pictures (PNG) and tables (CSV, MAT) of hf_path_study,
% hf_link_study and microwave_path_study into OUTDIR, then prints what was
% computed, how long each function took and where the files are. Needs
% plasma, Pellac, pellac_link and Zorvan on the path (the build's mex
% folder) and this folder.
  if nargin < 2 || isempty(grid_size)
    grid_size = 'full';
  end
  if nargin < 3
    docs_dir = '';
  end
  names = {'plasma', 'Pellac', 'pellac_link', 'Zorvan'};
  for k = 1:numel(names)
    if ~any(exist(names{k}) == [2 3])
      error('run_study: %s is not on the path; build the toolbox (bash scripts/demo.sh) and add its mex folder with addpath', names{k});
    end
  end
  make_folder(outdir);

  switch grid_size
    case 'full'
      hf_opts = struct();
      mw_opts = struct();
      link_opts = struct();
    case 'small'
      hf_opts = struct('nr', 121, 'nh', 200, 'elevations', [5 20 45], 'frequencies', [6 12]);
      mw_opts = struct('frequency', 1000, 'path_length', 10e3, 'max_height', 30, ...
                       'range_count', 11, 'height_count', 16);
      link_opts = struct('nr', 121, 'nh', 200, 'distance', 900, 'frequencies', 2:1:20, ...
                         'elevations', 1:1:60, 'hops', 1:2);
    otherwise
      error('run_study: grid size must be ''full'' or ''small'', not ''%s''', grid_size);
  end

  hf_opts.preview_dir = docs_dir;
  mw_opts.preview_dir = docs_dir;
  link_opts.preview_dir = docs_dir;
  fprintf('HF path: plasma grid and a fan of Pellac rays ...\n');
  hf = hf_path_study(outdir, hf_opts);
  fprintf('HF link: its modes and oblique ionogram with pellac_link ...\n');
  link = hf_link_study(outdir, link_opts);
  fprintf('Microwave path: Zorvan with and without an evaporation duct ...\n');
  mw = microwave_path_study(outdir, mw_opts);

  s = hf.settings;
  m = mw.settings;
  fprintf('\n==== Summary ====\n');
  fprintf('HF path: %s\n', hf.path_text);
  fprintf('  plasma  %d heights x %d ranges (%g km x %g km steps)   %8.3f s\n', ...
          s.nh, s.nr, s.dh, s.dr, hf.time_plasma);
  fprintf('  Pellac  %d rays: %d elevations (%g to %g deg) x %d frequencies (%s MHz)   %8.3f s (%.2f ms per ray)\n', ...
          hf.ray_count, numel(s.elevations), min(s.elevations), max(s.elevations), ...
          numel(s.frequencies), strtrim(sprintf('%g ', s.frequencies)), hf.time_pellac, ...
          1000 * hf.time_pellac / hf.ray_count);
  fprintf('          %d of them land a first hop within %g km\n', hf.landed_first_hop, ...
          (s.nr - 1) * s.dr);
  l = link.settings;
  fprintf('HF link: %g km, %d frequencies (%g to %g MHz), hops %s   %8.3f s\n', l.distance, ...
          numel(l.frequencies), min(l.frequencies), max(l.frequencies), mat2str(l.hops), link.time_link);
  fprintf('          %d modes; MUF %s MHz\n', numel(link.modes), mat2str(link.muf', 4));
  fprintf('Microwave path: %s\n', mw.path_text);
  fprintf('  Zorvan  %d ranges x %d heights, %g m duct   %8.3f s\n', ...
          m.range_count, m.height_count, m.duct_height, mw.time_duct);
  fprintf('  Zorvan  %d ranges x %d heights, no duct    %8.3f s\n', ...
          m.range_count, m.height_count, mw.time_none);
  deep = false;
  for k = 1:numel(mw.rx_columns)
    c = mw.rx_columns(k);
    fprintf('          at %g m and %g km: %s with the duct, %s without\n', ...
            (c - 1) * m.max_height / (m.height_count - 1), m.path_length / 1000, ...
            loss_text(mw.loss_duct(end, c)), loss_text(mw.loss_none(end, c)));
    deep = deep || any([mw.loss_duct(end, c), mw.loss_none(end, c)] >= DEEP_LOSS);
  end
  if deep
    fprintf('          (*: %g dB or more, below what the loss grid resolves: read it as "at least")\n', ...
            DEEP_LOSS);
  end
  fprintf('Files in %s:\n', outdir);
  all_files = [struct2cell(hf.files); struct2cell(link.files); struct2cell(mw.files)];
  for k = 1:numel(all_files)
    d = dir(all_files{k});
    [~, name, ext] = fileparts(all_files{k});
    fprintf('  %-24s %9d bytes\n', [name, ext], d(1).bytes);
  end
  if nargout > 0
    varargout{1} = struct('hf', hf, 'mw', mw, 'link', link);
  end
end

function text = loss_text(loss_db)
  % A loss with a mark where it is too deep to be meaningful.
  text = sprintf('%.1f dB', loss_db);
  if loss_db >= DEEP_LOSS
    text = [text, '*'];
  end
end

function db = DEEP_LOSS()
  % Near the 246 dB cap the field is of the order of the 5e-13 floor added
  % in the logarithm, which shifts the loss by more than 1 dB.
  db = 230;
end
