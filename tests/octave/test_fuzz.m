function test_fuzz()
  % Seeded random calls of every MEX function (fuzz_functions): valid calls
  % near the limits, special values, wrong types, shapes and counts. Fails on
  % an error message the function's list does not hold, on a call over 40 s
  % and on an output of the wrong shape; a crash or a sanitizer report ends
  % Octave and fails the test too. Results are not compared: the numbers may
  % change, the behaviour at the boundary may not.
  % About a minute under the sanitizers.
  calls = struct('Pellac', 3000, 'plasma', 3000, 'Zorvan', 1500, 'pellac_fan', 1000, 'pellac_link', 500);
  calls.hf_predict = 500;
  calls.plasma_volume = 400;
  calls.pellac_3d = 150;
  % A bound that catches a call without end, not a slow one: the slowest
  % valid call (hf_predict with rays from a pole, three frequencies, every
  % MUF of six hops) takes about 3 s in Release and 11 s under the
  % sanitizers.
  limit = 40;  % s per call
  fns = fuzz_functions();
  run_classes(fns, fuzz_classes(), limit);
  rand('state', 20261222);
  randn('state', 20261222);
  for fn = fns
    n = calls.(fn.name);
    fn.pattern = strjoin(strcat('(?:', fn.messages', ')'), '|');
    counts = struct('ok', 0, 'error', 0);
    slowest = 0;
    t_all = tic();
    for c = 1:n
      args = fn.draw();
      nout = fn.outputs;
      if rand() < 0.02
        nout = pick_other(nout);
      end
      out = cell(1, nout);
      t = tic();
      try
        if nout == 0
          fn_call0(fn.name, args);
        else
          [out{:}] = feval(fn.name, args{:});
        end
        check_outputs(fn.name, args, out);
        counts.ok += 1;
      catch err
        check_message(fn, err.message, c, args);
        counts.error += 1;
      end
      took = toc(t);
      slowest = max(slowest, took);
      if took > limit
        error('%s call %d took %.2f s:\n%s', fn.name, c, took, describe(args));
      end
    end
    printf('%s: %d calls (%d ran, %d errors) in %.1f s, slowest %.3f s\n', fn.name, n, ...
           counts.ok, counts.error, toc(t_all), slowest);
  end
end

function run_classes(fns, classes, limit)
  % Each class call gives exactly its message, or runs within the limit with
  % outputs that pass check_outputs (and, where the class gives a function
  % of the outputs, make it true).
  for c = 1:rows(classes)
    [name, nout, args, expected] = classes{c, :};
    value = [];
    if is_function_handle(expected)
      value = expected;
      expected = '';
    end
    out = cell(1, nout);
    t = tic();
    try
      [out{:}] = feval(name, args{:});
      got = '';
    catch err
      got = regexprep(err.message, ['^' name ': '], '');
    end
    if ~strcmp(got, expected)
      error('%s class %d: expected "%s", got "%s" for:\n%s', name, c, expected, got, describe(args));
    end
    if isempty(expected)
      check_outputs(name, args, out);
    end
    if ~isempty(value) && ~value(out{:})
      error('%s class %d: the outputs are not the values they must be for:\n%s', name, c, describe(args));
    end
    if toc(t) > limit
      error('%s class %d took %.2f s:\n%s', name, c, toc(t), describe(args));
    end
  end
  printf('%d class calls give their messages or run\n', rows(classes));
end

function fn_call0(name, args)
  feval(name, args{:});
end

function n = pick_other(n)
  others = setdiff(0:7, n);
  n = others(1 + floor(rand() * numel(others)));
end

function check_message(fn, message, c, args)
  text = regexprep(message, ['^' fn.name ': '], '');
  if ~isempty(regexp(text, fn.pattern, 'once'))
    return;
  end
  error('%s call %d: unexpected error "%s" for:\n%s', fn.name, c, message, describe(args));
end

function check_outputs(name, args, out)
  % Shapes only: Pellac's columns hold out{1} rows, plasma's grid is nh x nr,
  % Zorvan's Nr x Nc.
  for k = 1:numel(out)
    if ~(isstruct(out{k}) || (isa(out{k}, 'double') && isreal(out{k})))
      error('%s: output %d is not real double', name, k);
    end
  end
  switch name
    case 'Pellac'
      k = out{1};
      ok = isscalar(k) && k >= 1 && k <= 10000 && k == fix(k);
      for j = 2:6
        ok = ok && all(size(out{j}) == [k 1]);
      end
      % NaN only where the help names it: a start in overdense plasma makes
      % every later point NaN; near vertical incidence the loss alone.
      ok = ok && sound_ray([out{2}(2:end); out{5}(2:end)], out{6}(2:end), []);
    case 'plasma'
      ok = all(size(out{1}) == max(0, fix([args{11}(1) args{10}(1)])));
    case {'pellac_fan', 'pellac_link'}
      ok = isempty(out) || (isstruct(out{1}) && (numel(out) < 2 || isvector(out{2}) || isempty(out{2})));
      % The precise mode (the default) keeps a loss that is a number or +Inf.
      precise = numel(args) < 7 || ~isstruct(args{7}) || ~isfield(args{7}, 'mode') || ...
                strcmp(args{7}.mode, 'precise');
      if ok && ~isempty(out) && strcmp(name, 'pellac_fan')
        for r = out{1}
          ok = ok && any(strcmp(r.ending, {'top', 'edge', 'hops', 'steps'}));
          loss = [];
          if precise, loss = [r.loss(2:end); r.hops(:, 4)]; end
          ok = ok && sound_ray([r.group(2:end); r.hops(:, 2); r.range(2:end); r.hops(:, 1)], ...
                               r.height(2:end), loss);
        end
      elseif ok && ~isempty(out)
        for m = out{1}
          ok = ok && all(isfinite([m.frequency m.elevation m.group m.phase m.apex]));
          if precise, ok = ok && ~isnan(m.loss) && m.loss ~= -Inf; end
        end
      end
    case 'hf_predict'
      ok = isempty(out) || (isstruct(out{1}) && numel(out{1}.field) == numel(out{1}.frequency));
      % No infinite field, power or SNR; the LUF never above the MUF.
      if ok && ~isempty(out)
        p = out{1};
        ok = ~any(isinf([p.field; p.power; p.snr; p.noise_power])) && ~(p.luf > p.muf);
      end
    case 'plasma_volume'
      ok = isempty(out) || (isstruct(out{1}) && isequal(size(out{1}.fp), [numel(args{1}) numel(args{2}) numel(args{3})]) ...
                            && all(isfinite(out{1}.fp(:))) && all(isfinite(out{1}.b_down(:))));
    case 'pellac_3d'
      % Finite landings, paths and absorption; the spreading loss a number or
      % NaN (a hop its neighbours do not make).
      ok = isempty(out) || isstruct(out{1});
      if ok && ~isempty(out)
        for r = out{1}
          ok = ok && any(strcmp(r.ending, {'top', 'volume', 'hops', 'steps', 'evanescent', 'stalled'})) && columns(r.hops) == 15;
          ok = ok && all(all(isfinite(r.hops(:, 1:12)))) && all(isfinite([r.group; r.phase; r.absorption]));
        end
      end
    case 'Zorvan'
      L = out{1};
      % NaN only over a ground of no conductivity and no permittivity.
      v = double(args{5}(:));
      v = v(1:5 * fix(min(numel(v), 5 * fix(args{4}(1))) / 5));
      T = reshape(v, 5, []);
      bare = any(T(3, :) == 0 & T(4, :) == 0);
      ok = all(size(L) == fix([args{11}(1) args{12}(1)])) && ...
           all((bare & isnan(L(:))) | (L(:) >= 0 & L(:) <= 246) | L(:) == 260);
  end
  if ~ok
    save('-binary', fullfile(tempdir(), 'fuzz_failed_call.bin'), 'args', 'out');
    error('%s: outputs of the wrong shape or range for:\n%s', name, describe(args));
  end
end

function ok = sound_ray(later, heights, loss)
  % Group paths and ranges after the start point (ranges first): none NaN,
  % unless the ray is NaN from its first step on (an overdense start, which
  % leaves ground points at height 0); losses, when given: no NaN and no
  % -Inf.
  ranges = later(end / 2 + 1:end);
  degenerate = ~isempty(ranges) && isnan(ranges(1));
  ok = degenerate || ~any(isnan([later(:); heights(:)]));
  if ~isempty(loss) && ~degenerate
    ok = ok && ~any(isnan(loss(:))) && ~any(loss(:) == -Inf);
  end
end

function text = describe(args)
  text = '';
  for k = 1:numel(args)
    a = args{k};
    if isnumeric(a) && numel(a) <= 30
      v = mat2str(double(a), 6);
    else
      v = sprintf('%s %s', class(a), mat2str(size(a)));
    end
    text = [text sprintf('  %d: %s\n', k, v)];
  end
end
