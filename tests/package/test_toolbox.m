function test_toolbox()
  % The installed toolbox (cmake --install folder or Octave package) gives
  % every MEX function of the build with its help, beside the examples, and
  % the same results as the build's own functions.
  mode = getenv('RADIOPROP_TEST_MODE');
  target = getenv('RADIOPROP_TEST_TARGET');
  names = strsplit(getenv('RADIOPROP_TEST_NAMES'), ' ');
  assert(numel(names) >= 3, 'no list of functions');

  if strcmp(mode, 'install')
    addpath(target);
    folder = target;
  else
    prefix = fullfile(getenv('RADIOPROP_TEST_TMP'), 'prefix');
    mkdir(prefix);
    % Every package list in the temporary folder: nothing of the machine's
    % own packages (global ones too, as root) is read or changed.
    pkg('prefix', prefix, prefix);
    pkg('local_list', fullfile(prefix, 'local_packages'));
    pkg('global_list', fullfile(prefix, 'global_packages'));
    pkg('install', '-local', target);
    pkg('load', 'radioprop');
    cite = evalc('citation radioprop');
    assert(~isempty(strfind(cite, 'radioprop developers')), 'citation radioprop: %s', cite);
    folder = prefix;
  end

  for k = 1:numel(names)
    where = which(names{k});
    assert(exist(names{k}) == 3, '%s: not a MEX function after the install', names{k});
    assert(strncmp(where, folder, numel(folder)), '%s comes from %s', names{k}, where);
    text = get_help_text(names{k});
    assert(numel(text) > 200, '%s: no help text', names{k});
  end
  for helper = {'run_study', 'save_png', 'offscreen_figure'}
    assert(exist(helper{1}) == 2, 'example %s is not on the path', helper{1});
  end

  installed = small_calls(names);
  if strcmp(mode, 'install')
    rmpath(target);
  else
    pkg('unload', 'radioprop');
  end
  assert(exist('Pellac') == 0, 'Pellac still on the path after removing the toolbox');
  addpath(getenv('RADIOPROP_TEST_MEX'));
  built = small_calls(names);
  assert(isequaln(installed, built), 'the installed functions give other results than the build');
end

function r = small_calls(names)
  % One small call of each function.
  g = plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 40, 200);
  assert(isequal(size(g), [200 40]) && all(isfinite(g(:))));
  [k, gp, pp, loss, gr, h] = Pellac(0, 20, 10, 2, 10, 40, 200, g);
  assert(k > 2 && all(isfinite(h)));
  sea = [0 2000; 0 0; 4 4; 70 70; 0 0];
  L = Zorvan(20, 1, 3000, 2, sea, 2, [0 1000], [330 448], 2000, 100, 4, 5);
  assert(isequal(size(L), [4 5]));
  r = {g, k, gp, pp, loss, gr, h, L};
  if any(strcmp(names, 'pellac_fan'))
    rays = pellac_fan(0, [10 30], 10, 2, 10, g, struct('threads', 2));
    assert(numel(rays) == 2);
    r{end + 1} = rays;
  end
  if any(strcmp(names, 'pellac_link'))
    [modes, muf] = pellac_link(0, 300, 10, 2, 10, g, struct('hops', 1, 'threads', 2));
    r(end + 1:end + 2) = {modes, muf};
  end
  if any(strcmp(names, 'hf_predict'))
    p = hf_predict([55.75 37.58], [52.49 -1.89], 5, 18, 10, [7 14], struct('geometry', 'method'));
    assert(numel(p.field) == 2 && all(isfinite(p.field)));
    r{end + 1} = p;
  end
  if any(strcmp(names, 'plasma_volume'))
    v = plasma_volume(40:2:46, 0:2:6, 0:10:500, 6, 12, 0, 80);
    assert(isequal(size(v.fp), [4 4 51]));
    r{end + 1} = v;
  end
  if all(ismember({'plasma_volume', 'pellac_3d'}, names))
    rays = pellac_3d([43 3], [10 30], 0, 9, r{end}, struct('threads', 2));
    assert(numel(rays) == 2);
    r{end + 1} = rays;
  end
  if all(ismember({'plasma_volume', 'pellac_link_3d'}, names))
    v4 = plasma_volume(42:1:47, 0:1:7, 0:4:400, 6, 12, 0, 80);
    modes = pellac_link_3d([43 1], [46 6], 4, v4, struct('wave', 'X', 'hops', 1, 'threads', 2));
    assert(numel(modes) >= 1 && all([modes.miss] < 1e-3));
    r{end + 1} = modes;
  end
  known = {'plasma', 'Pellac', 'Zorvan', 'pellac_fan', 'pellac_link', 'hf_predict', 'plasma_volume', 'pellac_3d', ...
           'pellac_link_3d'};
  unknown = setdiff(names, known);
  assert(isempty(unknown), 'no small call for %s: add one here', strjoin(unknown, ', '));
end
